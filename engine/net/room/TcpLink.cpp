#include "engine/net/room/TcpLink.h"

#include <asio/buffer.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tumblet::room {

TcpLink::TcpLink(asio::ip::tcp::socket socket) : m_socket(std::move(socket)) {
    std::error_code ec;
    const auto peer = m_socket.remote_endpoint(ec);
    m_peer = ec ? std::string("?") : fmt::format("{}:{}", peer.address().to_string(), peer.port());
    // Relayed updates are small and late ones are worthless: no Nagle delay.
    m_socket.set_option(asio::ip::tcp::no_delay(true), ec);
#ifdef TCP_USER_TIMEOUT
    // A peer whose network vanished (no FIN, no RST) leaves sent bytes unacknowledged: the kernel
    // ends the connection after 20 s of that instead of retrying for many minutes.
    const unsigned userTimeoutMs = 20000;
    ::setsockopt(m_socket.native_handle(), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
#endif
}

TcpLink::~TcpLink() {
    std::error_code ignored;
    m_socket.close(ignored);
}

void TcpLink::start(Receiver& receiver) {
    m_receiver = &receiver;
    read();
}

void TcpLink::read() {
    m_socket.async_read_some(asio::buffer(m_buffer), [self = shared_from_this()](std::error_code ec, std::size_t n) {
        if (!self->m_receiver) return;
        if (ec || n == 0) {
            self->end(ec == asio::error::eof || n == 0 ? "disconnected" : ec.message());
            return;
        }
        self->m_receiver->linkReceived(std::span<const std::uint8_t>(self->m_buffer.data(), n));
        if (self->m_receiver) self->read();
    });
}

void TcpLink::send(Bytes bytes) {
    if (!m_receiver) return;
    m_out.push_back(std::move(bytes));
    if (!m_writing.empty() || m_flushPosted) return;
    // The write waits for the handlers already due to run: the frames they send this link (the
    // updates of several players read in one turn of the loop) go out in the same write.
    m_flushPosted = true;
    asio::post(m_socket.get_executor(), [self = shared_from_this()] {
        self->m_flushPosted = false;
        if (self->m_receiver && self->m_writing.empty()) self->write();
    });
}

void TcpLink::write() {
    // Everything queued goes out in one gathered write (bounded so the buffer list stays small).
    constexpr std::size_t kMaxBlocks = 64;
    std::vector<asio::const_buffer> buffers;
    while (!m_out.empty() && m_writing.size() < kMaxBlocks) {
        buffers.emplace_back(asio::buffer(*m_out.front()));
        m_writing.push_back(std::move(m_out.front()));
        m_out.pop_front();
    }
    if (m_writing.empty()) return;
    asio::async_write(m_socket, buffers, [self = shared_from_this()](std::error_code ec, std::size_t n) {
        self->m_writing.clear();
        if (!self->m_receiver) return;
        if (ec) {
            self->end(ec.message());
            return;
        }
        self->m_receiver->linkSent(n);
        if (self->m_receiver && !self->m_out.empty()) self->write();
    });
}

void TcpLink::end(std::string_view reason) {
    Receiver* receiver = m_receiver;
    close();
    receiver->linkEnded(reason);
}

void TcpLink::close() {
    m_receiver = nullptr;
    m_out.clear();
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

} // namespace tumblet::room
