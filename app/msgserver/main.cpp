// tumblet-msgserver: a small message server to try the game's client with. It accepts any number
// of clients and answers each complete frame it receives with the same frame; a client that sends
// a malformed frame is disconnected. Clients connect over TCP, or over WebSocket on a second port
// (binary messages carrying the same byte stream of frames, for the browser build).
//
//   tumblet-msgserver [--host ADDRESS] [--port PORT] [--ws-port PORT]   default 127.0.0.1:300
//
// Stops on Ctrl-C (SIGINT) or SIGTERM. One line per connection and per echoed frame on stdout.

#include "engine/net/codec/FrameCodec.h"
#include "engine/net/room/ByteLink.h"
#include "engine/net/room/TcpLink.h"
#include "engine/net/websocket/WebSocketListener.h"

#include <asio.hpp>
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using asio::ip::tcp;
using tumblet::net::ByteList;
using tumblet::net::decodeFrame;
using tumblet::net::FrameError;
using tumblet::room::ByteLink;

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class Session;
// Every session that has started, so that a shutdown can end the ones still open (each keeps
// itself alive until its link ends, and nothing else would free them).
std::vector<std::weak_ptr<Session>> g_sessions;

class Session final : public ByteLink::Receiver, public std::enable_shared_from_this<Session> {
public:
    explicit Session(std::shared_ptr<ByteLink> link) : m_link(std::move(link)), m_name(m_link->peerName()) {}
    ~Session() override { m_link->close(); }

    void start() {
        say(fmt::format("{} connected{}", m_name, m_link->carrier() == "TCP" ? "" : " over WebSocket"));
        // The link holds no reference to its receiver: the session keeps itself until it ends.
        m_self = shared_from_this();
        std::erase_if(g_sessions, [](const std::weak_ptr<Session>& s) { return s.expired(); });
        g_sessions.push_back(m_self);
        m_link->start(*this);
    }

    // Closes the link and lets the session go (shutdown).
    void end() {
        m_link->close();
        m_self.reset();
    }

private:
    void linkReceived(std::span<const std::uint8_t> bytes) override {
        m_cache.append(bytes);
        try {
            while (auto body = decodeFrame(m_cache)) {
                std::int32_t are = 0, command = 0;
                if (body->size() >= 9) {
                    std::memcpy(&are, body->data() + 1, 4);
                    std::memcpy(&command, body->data() + 5, 4);
                }
                say(fmt::format("{} echo type={} are={} command={} ({} body bytes)", m_name, body->empty() ? 0u : (*body)[0], are,
                                command, body->size()));
                auto frame = std::make_shared<std::vector<std::uint8_t>>(4 + body->size());
                const auto length = static_cast<std::int32_t>(body->size());
                std::memcpy(frame->data(), &length, 4);
                std::memcpy(frame->data() + 4, body->data(), body->size());
                m_link->send(std::move(frame));
            }
        } catch (const FrameError& e) {
            say(fmt::format("{} sent a malformed frame ({}); disconnecting", m_name, e.what()));
            end();
        }
    }
    void linkSent(std::size_t) override {}
    void linkEnded(std::string_view reason) override {
        say(fmt::format("{} disconnected ({})", m_name, reason));
        m_self.reset();
    }

    std::shared_ptr<ByteLink> m_link;
    std::string m_name;
    ByteList m_cache;
    std::shared_ptr<Session> m_self;
};

void accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([&acceptor](std::error_code ec, tcp::socket socket) {
        if (ec) return;  // closed on shutdown
        std::make_shared<Session>(std::make_shared<tumblet::room::TcpLink>(std::move(socket)))->start();
        accept(acceptor);
    });
}

bool parsePort(const char* option, const std::string& v, unsigned& port) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
    if (ec != std::errc() || end != v.data() + v.size() || port > 65535) {
        std::fprintf(stderr, "tumblet-msgserver: %s: expected a number from 0 to 65535, found \"%s\"\n", option, v.c_str());
        return false;
    }
    return true;
}

constexpr const char* kUsage =
    "usage: tumblet-msgserver [--host ADDRESS] [--port PORT] [--ws-port PORT]\n"
    "  --host ADDRESS  address to listen on (default 127.0.0.1, loopback only)\n"
    "  --port PORT     TCP port, 0 for one the system picks (default 300)\n"
    "  --ws-port PORT  also listen for WebSocket clients on PORT (0: one the system picks)\n"
    "  --help          print this and exit\n";

} // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    unsigned port = 300;
    std::optional<unsigned> wsPort;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--host" || a == "--port" || a == "--ws-port") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--host") {
                host = v;
            } else if (a == "--port") {
                if (!parsePort("--port", v, port)) return 2;
            } else {
                unsigned p = 0;
                if (!parsePort("--ws-port", v, p)) return 2;
                wsPort = p;
            }
        } else {
            std::fputs(kUsage, a == "--help" || a == "-h" ? stdout : stderr);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    try {
        asio::io_context io;
        tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4(host), static_cast<std::uint16_t>(port)));
        std::printf("listening on %s:%u\n", host.c_str(), acceptor.local_endpoint().port());
        std::optional<tumblet::websocket::WebSocketListener> ws;
        if (wsPort) {
            tumblet::websocket::WebSocketListener::Options options;
            options.host = host;
            options.port = static_cast<std::uint16_t>(*wsPort);
            options.log = [](std::string_view line) { say(std::string(line)); };
            ws.emplace([&io](std::function<void()> f) { asio::post(io, std::move(f)); }, options);
            if (std::error_code ec = ws->listen([](std::shared_ptr<ByteLink> link) { std::make_shared<Session>(std::move(link))->start(); })) {
                std::fprintf(stderr, "tumblet-msgserver: WebSocket %s:%u: %s\n", host.c_str(), *wsPort, ec.message().c_str());
                return 1;
            }
            std::printf("listening for WebSocket on %s:%u\n", host.c_str(), ws->port());
        }
        std::fflush(stdout);
        asio::signal_set signals(io, SIGINT, SIGTERM);
        signals.async_wait([&](std::error_code, int) {
            std::error_code ignored;
            acceptor.close(ignored);
            if (ws) ws->stop();
            for (const auto& weak : g_sessions)
                if (auto session = weak.lock()) session->end();
            g_sessions.clear();
            io.stop();
        });
        accept(acceptor);
        io.run();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumblet-msgserver: %s:%u: %s\n", host.c_str(), port, e.what());
        return 1;
    }
}
