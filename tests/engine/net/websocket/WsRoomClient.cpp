/*
 * Drives a WebSocket stream for tests that run on one thread: connecting, the handshake and writes
 * block, while reads are asynchronous on a private io_context that runs only inside Impl::wait().
 * Each message lands in one buffer, which readMore() hands to the base class and nextBody() adds
 * to its own cache. Both share the single read under way, so a message goes to whichever of them
 * is waiting when it completes.
 */
#include "tests/engine/net/websocket/WsRoomClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace tumblet::test {

namespace bnet = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;

struct WsRoomClient::Impl {
    bnet::io_context io;
    ws::stream<bnet::ip::tcp::socket> stream{io};
    beast::flat_buffer in;
    bool reading = false;  // an asynchronous read is under way
    bool done = false;     // it completed
    boost::system::error_code error;

    /// Runs the read under way for at most `timeout`; true when it completed.
    bool wait(std::chrono::milliseconds timeout) {
        // A read that outlasted an earlier wait is still pending and is picked up again: Beast
        // allows one read at a time on a stream.
        if (!reading) {
            reading = true;
            done = false;
            stream.async_read(in, [this](boost::system::error_code ec, std::size_t) {
                error = ec;
                done = true;
            });
        }
        // A context that ran out of work stays stopped, and run_for() would return at once without
        // this.
        io.restart();
        io.run_for(timeout);
        if (!done) return false;
        reading = false;
        return true;
    }
};

WsRoomClient::WsRoomClient(std::uint16_t port, bool welcomed) : m(std::make_unique<Impl>()) {
    bnet::ip::tcp::endpoint endpoint(bnet::ip::make_address("127.0.0.1"), port);
    beast::get_lowest_layer(m->stream).connect(endpoint);
    m->stream.handshake("127.0.0.1:" + std::to_string(port), "/");
    m->stream.binary(true);
    if (welcomed) welcome();
}

WsRoomClient::~WsRoomClient() {
    boost::system::error_code ignored;
    beast::get_lowest_layer(m->stream).close(ignored);
}

void WsRoomClient::sendBytes(const std::vector<std::uint8_t>& bytes) {
    boost::system::error_code ignored;
    m->stream.binary(true);
    m->stream.write(bnet::buffer(bytes), ignored);
}

void WsRoomClient::text(const std::string& message) {
    boost::system::error_code ignored;
    m->stream.text(true);
    m->stream.write(bnet::buffer(message), ignored);
    m->stream.binary(true);
}

void WsRoomClient::close() {
    boost::system::error_code ignored;
    // Closes the TCP socket directly, without a WebSocket close frame.
    beast::get_lowest_layer(m->stream).close(ignored);
}

bool WsRoomClient::readMore(std::chrono::milliseconds timeout) {
    if (!m->wait(timeout)) return false;
    if (m->error) {
        ended();
    } else {
        const auto data = m->in.cdata();
        received(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data.data()), data.size()));
        m->in.clear();
    }
    // True after an error too, since the read did complete.
    return true;
}

std::optional<std::vector<std::uint8_t>> WsRoomClient::nextBody(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The cache comes first: a message with two frames serves two calls, and a frame split
        // over messages takes several rounds.
        if (auto body = net::decodeFrame(m_raw)) return body;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !m->wait(left) || m->error) return std::nullopt;
        const auto data = m->in.cdata();
        m_raw.append(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data.data()), data.size()));
        m->in.clear();
    }
}

}  // namespace tumblet::test
