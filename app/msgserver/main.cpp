// tumblet-msgserver: a small message server to try the game's client with. It accepts any number
// of clients and answers each complete frame it receives with the same frame; a client that sends
// a malformed frame is disconnected.
//
//   tumblet-msgserver [--host ADDRESS] [--port PORT]      default 127.0.0.1:300 (loopback)
//
// Stops on Ctrl-C (SIGINT) or SIGTERM. One line per connection and per echoed frame on stdout.

#include "engine/net/codec/FrameCodec.h"

#include <asio.hpp>
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

using asio::ip::tcp;
using tumblet::net::ByteList;
using tumblet::net::decodeFrame;
using tumblet::net::FrameError;

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(tcp::socket socket) : m_socket(std::move(socket)) {
        std::error_code ec;
        const auto peer = m_socket.remote_endpoint(ec);
        m_name = ec ? std::string("?") : fmt::format("{}:{}", peer.address().to_string(), peer.port());
    }

    void start() {
        std::printf("%s connected\n", m_name.c_str());
        std::fflush(stdout);
        read();
    }

private:
    void read() {
        auto self = shared_from_this();
        m_socket.async_read_some(asio::buffer(m_buffer), [self](std::error_code ec, std::size_t n) {
            if (ec) {
                std::printf("%s disconnected (%s)\n", self->m_name.c_str(), ec.message().c_str());
                std::fflush(stdout);
                return;
            }
            self->received(n);
        });
    }

    void received(std::size_t n) {
        m_cache.append(std::span<const std::uint8_t>(m_buffer.data(), n));
        try {
            while (auto body = decodeFrame(m_cache)) {
                std::int32_t are = 0, command = 0;
                if (body->size() >= 9) {
                    std::memcpy(&are, body->data() + 1, 4);
                    std::memcpy(&command, body->data() + 5, 4);
                }
                std::printf("%s echo type=%u are=%d command=%d (%zu body bytes)\n", m_name.c_str(),
                            body->empty() ? 0u : (*body)[0], are, command, body->size());
                std::fflush(stdout);
                auto frame = std::make_shared<std::vector<std::uint8_t>>(4 + body->size());
                const auto length = static_cast<std::int32_t>(body->size());
                std::memcpy(frame->data(), &length, 4);
                std::memcpy(frame->data() + 4, body->data(), body->size());
                m_out.push_back(std::move(frame));
            }
        } catch (const FrameError& e) {
            std::printf("%s sent a malformed frame (%s); disconnecting\n", m_name.c_str(), e.what());
            std::fflush(stdout);
            std::error_code ignored;
            m_socket.close(ignored);
            return;
        }
        if (!m_writing) write();
        read();
    }

    void write() {
        if (m_out.empty()) {
            m_writing = false;
            return;
        }
        m_writing = true;
        auto self = shared_from_this();
        auto frame = m_out.front();
        asio::async_write(m_socket, asio::buffer(*frame), [self, frame](std::error_code ec, std::size_t) {
            self->m_out.pop_front();
            if (ec) return;
            self->write();
        });
    }

    tcp::socket m_socket;
    std::string m_name;
    std::array<std::uint8_t, 4096> m_buffer{};
    ByteList m_cache;
    std::deque<std::shared_ptr<std::vector<std::uint8_t>>> m_out;
    bool m_writing = false;
};

void accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([&acceptor](std::error_code ec, tcp::socket socket) {
        if (ec) return;  // closed on shutdown
        std::make_shared<Session>(std::move(socket))->start();
        accept(acceptor);
    });
}

} // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    unsigned port = 300;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--host" || a == "--port") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--host") {
                host = v;
            } else {
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
                if (ec != std::errc() || end != v.data() + v.size() || port > 65535) {
                    std::fprintf(stderr, "tumblet-msgserver: --port: expected a number from 0 to 65535, found \"%s\"\n", v.c_str());
                    return 2;
                }
            }
        } else {
            std::fprintf(stderr, "usage: tumblet-msgserver [--host ADDRESS] [--port PORT]\n");
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    try {
        asio::io_context io;
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4(host), static_cast<std::uint16_t>(port)));
        std::printf("listening on %s:%u\n", host.c_str(), acceptor.local_endpoint().port());
        std::fflush(stdout);
        asio::signal_set signals(io, SIGINT, SIGTERM);
        signals.async_wait([&](std::error_code, int) { io.stop(); });
        accept(acceptor);
        io.run();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumblet-msgserver: %s:%u: %s\n", host.c_str(), port, e.what());
        return 1;
    }
}
