// tumblet-msgserver: a small message server to try the game's client with. It accepts clients and
// answers each complete frame it receives with the same frame. Clients connect over TCP, or over
// WebSocket on a second port (binary messages carrying the same byte stream of frames, for the
// browser build).
//
//   tumblet-msgserver [--host ADDRESS] [--port PORT] [--ws-port PORT] [limits]   default 127.0.0.1:300
//
// Every client is held to the same limits, so that no client can take the server's memory or time
// from the others (see kUsage for the options and their defaults):
// - a malformed frame (a negative length, a body shorter than its 9-byte header or longer than
//   --max-frame) disconnects its sender as soon as its length is read;
// - a budget of messages and of bytes a second, each a token bucket that holds one second's
//   allowance (a burst within it passes; a read counts at least kMinReadCharge bytes, so that a
//   stream of tiny reads pays for the work it makes);
// - echoes waiting for a client that does not read beyond --max-pending drop it as too slow;
// - a frame must complete within --frame-timeout of its first byte, and a client that sends
//   nothing for --idle-timeout is dropped;
// - the bytes of partial frames held for all clients together stay under --max-held: a client
//   whose frame would pass it is dropped;
// - at most --max-connections clients; more are closed at once.
// A failed accept (descriptors run out) is logged once, retried after a pause that grows to half a
// second, and logged again when accepting works again.
//
// Stops on Ctrl-C (SIGINT) or SIGTERM. One line per connection, per drop and per echoed frame on
// stdout.

#include "engine/core/Log.h"
#include "engine/net/codec/Endpoint.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/room/ByteLink.h"
#include "engine/net/room/TcpLink.h"
#include "engine/net/websocket/WebSocketListener.h"

#include <fmt/format.h>
#include <asio.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using asio::ip::tcp;
using tumblet::net::ByteList;
using tumblet::net::FrameError;
using tumblet::room::ByteLink;
using Clock = std::chrono::steady_clock;

namespace {

// One line of the log on standard output, through the engine's log: its own thread writes the
// lines, so a reader of standard output that stalls never holds up the clients (lines it cannot
// take are dropped and counted). What clients sent is escaped: it can neither forge nor cut a line.
void say(const std::string& line) { tumblet::Log::line(tumblet::Log::escaped(line)); }

/// What each client may cost; the defaults are those of the room server's budgets.
struct Limits {
    std::size_t maxFrameBytes = 64 * 1024;       ///< largest frame body a client may send
    std::size_t maxHeldBytes = 4 * 1024 * 1024;  ///< bytes of partial frames held for all clients
    double frameTimeout = 5;                     ///< seconds from a frame's first byte to its last
    double idleTimeout = 300;                    ///< seconds a client may send nothing
    double messagesPerSecond = 200;
    double bytesPerSecond = 64 * 1024;
    std::size_t maxPendingBytes = 1024 * 1024;  ///< echoes waiting to go out to one client
    std::size_t maxConnections = 1000;
};

/// The least a read counts against the byte budget, whatever it carries.
constexpr double kMinReadCharge = 128;
/// How often the clients' deadlines are checked.
constexpr auto kSweepPeriod = std::chrono::milliseconds(100);

/// A budget over time: holds up to one second's allowance, refilled continuously.
class TokenBucket {
public:
    explicit TokenBucket(double perSecond) : m_rate(perSecond), m_tokens(perSecond), m_last(Clock::now()) {}
    /// Takes `n` tokens; false (and nothing taken) when fewer are left.
    bool take(double n, Clock::time_point now) {
        m_tokens = std::min(m_rate, m_tokens + m_rate * std::chrono::duration<double>(now - m_last).count());
        m_last = now;
        if (n > m_tokens) return false;
        m_tokens -= n;
        return true;
    }

private:
    double m_rate;
    double m_tokens;
    Clock::time_point m_last;
};

class Session;

/// The server's state: its clients, its listeners and the bytes of partial frames it holds.
struct Server {
    Server(asio::io_context& io, Limits limits) : io(io), limits(limits), acceptor(io), acceptRetry(io), sweep(io) {}

    asio::io_context& io;
    Limits limits;
    tcp::acceptor acceptor;
    asio::steady_timer acceptRetry;  // the pause after a failed accept
    asio::steady_timer sweep;        // checks the clients' deadlines
    std::map<std::uint64_t, std::shared_ptr<Session>> sessions;
    std::uint64_t nextSession = 1;
    std::size_t heldBytes = 0;  // in every client's partial frame
    int failedAccepts = 0;      // in a row; 0 while accepting works
    std::chrono::milliseconds acceptPause{0};
    std::size_t refusedConnections = 0;  // closed at once since the last one taken
    bool stopped = false;

    void accept();
    void serve(std::shared_ptr<ByteLink> link);
    void check();
    void stop();
};

class Session final : public ByteLink::Receiver, public std::enable_shared_from_this<Session> {
public:
    Session(Server& server, std::shared_ptr<ByteLink> link, std::uint64_t id)
        : m_server(server),
          m_link(std::move(link)),
          m_id(id),
          m_name(m_link->peerName()),
          m_messages(server.limits.messagesPerSecond),
          m_bytes(server.limits.bytesPerSecond),
          m_lastRead(Clock::now()) {}
    ~Session() override { m_link->close(); }

    void start() {
        say(fmt::format("{} connected{}", m_name, m_link->carrier() == "TCP" ? "" : " over WebSocket"));
        m_link->start(*this);
    }

    /// Closes the link, gives back what the client held and lets the session go.
    void end() {
        if (m_ended) return;
        m_ended = true;
        m_link->close();
        hold(0);
        m_cache.clear();
        m_server.sessions.erase(m_id);  // may free this session: nothing of it is used after
    }

    /// The reason to drop the client at `now`, or nothing (its deadlines).
    std::optional<std::string> overdue(Clock::time_point now) const {
        const Limits& l = m_server.limits;
        if (m_partialSince && now - *m_partialSince > std::chrono::duration<double>(l.frameTimeout))
            return fmt::format("a frame not completed within {} s", l.frameTimeout);
        if (now - m_lastRead > std::chrono::duration<double>(l.idleTimeout))
            return fmt::format("nothing sent for {} s", l.idleTimeout);
        return std::nullopt;
    }

    void drop(const std::string& reason) {
        say(fmt::format("{} dropped ({})", m_name, reason));
        end();
    }

private:
    void linkReceived(std::span<const std::uint8_t> bytes) override {
        auto keep = shared_from_this();
        if (m_ended) return;
        const Limits& l = m_server.limits;
        const Clock::time_point now = Clock::now();
        m_lastRead = now;
        if (!m_bytes.take(std::max(kMinReadCharge, static_cast<double>(bytes.size())), now)) {
            drop(fmt::format("flood: more than {} bytes in a second", l.bytesPerSecond));
            return;
        }
        m_cache.append(bytes);
        try {
            while (m_cache.size() >= 4) {
                std::int32_t length = 0;
                std::memcpy(&length, m_cache.data(), 4);
                if (length > 0 && static_cast<std::size_t>(length) > l.maxFrameBytes)
                    throw FrameError(
                        fmt::format("the frame length {} is above this server's limit of {} bytes", length, l.maxFrameBytes));
                // The codec's checks (a negative length, a body shorter than its header).
                auto body = tumblet::net::decodeFrame(m_cache);
                if (!body) break;
                if (!m_messages.take(1, now)) {
                    drop(fmt::format("flood: more than {} messages in a second", l.messagesPerSecond));
                    return;
                }
                echo(*body);
                if (m_ended) return;
            }
        } catch (const FrameError& e) {
            say(fmt::format("{} sent a malformed frame ({}); disconnecting", m_name, e.what()));
            end();
            return;
        }
        // What is left is the start of a frame: it is held until the frame completes, in time.
        if (m_cache.empty()) {
            m_partialSince.reset();
        } else if (!m_partialSince) {
            m_partialSince = now;
        }
        if (m_server.heldBytes - m_held + m_cache.size() > l.maxHeldBytes) {
            drop(fmt::format("the server holds {} bytes of partial frames, its limit", l.maxHeldBytes));
            return;
        }
        hold(m_cache.size());
        if (m_cache.empty()) m_cache.clear();  // gives the storage back
    }

    /// Sends the frame of `body` back.
    void echo(const std::vector<std::uint8_t>& body) {
        std::int32_t are = 0, command = 0;
        std::memcpy(&are, body.data() + 1, 4);
        std::memcpy(&command, body.data() + 5, 4);
        say(fmt::format("{} echo type={} are={} command={} ({} body bytes)", m_name, body[0], are, command, body.size()));
        auto frame = std::make_shared<std::vector<std::uint8_t>>(4 + body.size());
        const auto length = static_cast<std::int32_t>(body.size());
        std::memcpy(frame->data(), &length, 4);
        std::memcpy(frame->data() + 4, body.data(), body.size());
        m_pending += frame->size();
        if (m_pending > m_server.limits.maxPendingBytes) {
            drop(fmt::format("too slow: more than {} bytes of echoes waiting", m_server.limits.maxPendingBytes));
            return;
        }
        m_link->send(std::move(frame));
    }

    /// Records that this client's partial frame holds `n` bytes now.
    void hold(std::size_t n) {
        m_server.heldBytes = m_server.heldBytes - m_held + n;
        m_held = n;
    }

    void linkSent(std::size_t n) override { m_pending -= std::min(n, m_pending); }
    void linkEnded(std::string_view reason) override {
        auto keep = shared_from_this();
        say(fmt::format("{} disconnected ({})", m_name, reason));
        end();
    }

    Server& m_server;
    std::shared_ptr<ByteLink> m_link;
    std::uint64_t m_id;
    std::string m_name;
    ByteList m_cache;
    std::size_t m_held = 0;     // bytes of m_cache counted in the server's heldBytes
    std::size_t m_pending = 0;  // echoes handed to the link and not yet sent
    TokenBucket m_messages;
    TokenBucket m_bytes;
    Clock::time_point m_lastRead;
    std::optional<Clock::time_point> m_partialSince;  // when the partial frame in m_cache began
    bool m_ended = false;
};

void Server::serve(std::shared_ptr<ByteLink> link) {
    if (stopped) {
        link->close();
        return;
    }
    if (sessions.size() >= limits.maxConnections) {
        if (refusedConnections++ == 0)
            say(fmt::format("{} refused: {} clients are connected, the limit", link->peerName(), sessions.size()));
        link->close();
        return;
    }
    if (refusedConnections > 1) say(fmt::format("taking clients again after {} refused", refusedConnections));
    refusedConnections = 0;
    const std::uint64_t id = nextSession++;
    auto session = std::make_shared<Session>(*this, std::move(link), id);
    sessions.emplace(id, session);
    session->start();
}

void Server::accept() {
    acceptor.async_accept([this](std::error_code ec, tcp::socket socket) {
        if (stopped || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Descriptors run out, or the system is short of memory: the connection waits in the
            // backlog, and accepting again at once would spin. Pause, longer each time.
            if (failedAccepts++ == 0) {
                say(fmt::format("accept failed: {}; trying again, less often, until it works", ec.message()));
                acceptPause = std::chrono::milliseconds(10);
            } else {
                acceptPause = std::min(acceptPause * 2, std::chrono::milliseconds(500));
            }
            acceptRetry.expires_after(acceptPause);
            acceptRetry.async_wait([this](std::error_code waited) {
                if (!waited && !stopped) accept();
            });
            return;
        }
        if (failedAccepts > 0) say(fmt::format("accepting again after {} failed accepts", failedAccepts));
        failedAccepts = 0;
        serve(std::make_shared<tumblet::room::TcpLink>(std::move(socket)));
        accept();
    });
}

void Server::check() {
    sweep.expires_after(kSweepPeriod);
    sweep.async_wait([this](std::error_code ec) {
        if (ec || stopped) return;
        const Clock::time_point now = Clock::now();
        // Dropping erases from `sessions`: collect first, then drop.
        std::vector<std::pair<std::shared_ptr<Session>, std::string>> due;
        for (const auto& [id, s] : sessions)
            if (auto reason = s->overdue(now)) due.emplace_back(s, std::move(*reason));
        for (auto& [s, reason] : due) s->drop(reason);
        check();
    });
}

void Server::stop() {
    stopped = true;
    std::error_code ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    sweep.cancel();
    auto all = std::move(sessions);
    sessions.clear();
    for (auto& [id, s] : all) s->end();
}

/// Reads a number of `option` from `v` into `out` when it lies in [min, max].
bool parseNumber(const std::string& option, const std::string& v, double min, double max, double& out) {
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(d) || d < min || d > max) {
        std::fprintf(stderr, "tumblet-msgserver: %s: expected a number from %g to %g, found \"%s\"\n", option.c_str(), min, max,
                     v.c_str());
        return false;
    }
    out = d;
    return true;
}

constexpr const char* kUsage =
    "usage: tumblet-msgserver [--host ADDRESS] [--port PORT] [--ws-port PORT] [limits]\n"
    "  --host ADDRESS  address to listen on (default 127.0.0.1, loopback only)\n"
    "  --port PORT     TCP port, 0 for one the system picks (default 300)\n"
    "  --ws-port PORT  also listen for WebSocket clients on PORT (0: one the system picks)\n"
    "  --help          print this and exit\n"
    "limits of each client (a client beyond one is dropped):\n"
    "  --max-frame BYTES          largest frame body (default 65536)\n"
    "  --messages-per-second N    frames a second, bursts of up to a second's worth (default 200)\n"
    "  --bytes-per-second N       bytes a second, bursts of up to a second's worth (default 65536)\n"
    "  --max-pending BYTES        echoes waiting for a client that does not read (default 1048576)\n"
    "  --frame-timeout SECONDS    from a frame's first byte to its last (default 5)\n"
    "  --idle-timeout SECONDS     without a byte from the client (default 300)\n"
    "limits of the server:\n"
    "  --max-held BYTES           bytes of partial frames held for all clients (default 4194304)\n"
    "  --max-connections N        clients at once; more are closed at once (default 1000)\n";

/// What the command line asks for.
struct Config {
    std::string host = "127.0.0.1";
    std::uint16_t port = 300;
    std::optional<std::uint16_t> wsPort;
    Limits limits;
};

enum class OptionRead { Taken, BadValue, Unknown };

/// Reads one option's value into `config`; a bad value is named on standard error.
OptionRead readOption(Config& config, const std::string& a, const std::string& v) {
    Limits& limits = config.limits;
    double d = 0;
    bool ok = true;
    constexpr double kBytes = 1024.0 * 1024 * 1024;
    if (a == "--host") {
        config.host = v;
    } else if (a == "--port" || a == "--ws-port") {
        const auto p = tumblet::net::parsePort(v, /*allowZero=*/true);
        ok = p.has_value();
        if (!ok)
            std::fprintf(stderr, "tumblet-msgserver: %s: expected a number from 0 to 65535, found \"%s\"\n", a.c_str(),
                         v.c_str());
        else (a == "--port" ? config.port : config.wsPort.emplace()) = *p;
    } else if (a == "--max-frame") {
        ok = parseNumber(a, v, 9, tumblet::net::kMaxFrameBody, d);
        limits.maxFrameBytes = static_cast<std::size_t>(d);
    } else if (a == "--messages-per-second") {
        ok = parseNumber(a, v, 1, 1e6, limits.messagesPerSecond);
    } else if (a == "--bytes-per-second") {
        ok = parseNumber(a, v, 1024, kBytes, limits.bytesPerSecond);
    } else if (a == "--max-pending") {
        ok = parseNumber(a, v, 1024, kBytes, d);
        limits.maxPendingBytes = static_cast<std::size_t>(d);
    } else if (a == "--frame-timeout") {
        ok = parseNumber(a, v, 0.1, 3600, limits.frameTimeout);
    } else if (a == "--idle-timeout") {
        ok = parseNumber(a, v, 0.1, 86400, limits.idleTimeout);
    } else if (a == "--max-held") {
        ok = parseNumber(a, v, 1024, kBytes, d);
        limits.maxHeldBytes = static_cast<std::size_t>(d);
    } else if (a == "--max-connections") {
        ok = parseNumber(a, v, 1, 1e6, d);
        limits.maxConnections = static_cast<std::size_t>(d);
    } else {
        return OptionRead::Unknown;
    }
    return ok ? OptionRead::Taken : OptionRead::BadValue;
}

/// The command line into `config`; the exit status when the program is to stop here (--help, or a
/// usage error on standard error).
std::optional<int> parseArguments(int argc, char** argv, Config& config) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!a.starts_with("--") || i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        switch (readOption(config, a, argv[++i])) {
        case OptionRead::Taken: break;
        case OptionRead::BadValue: return 2;
        case OptionRead::Unknown:
            std::fprintf(stderr, "tumblet-msgserver: unknown option \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    return std::nullopt;
}

/// Binds and opens the server's TCP port (throws what asio throws when it cannot).
void listenTcp(Server& server, const Config& config) {
    const tcp::endpoint endpoint(asio::ip::make_address_v4(config.host), config.port);
    server.acceptor.open(endpoint.protocol());
    // A restart binds again at once, whatever connections of the last run are still closing.
    server.acceptor.set_option(asio::socket_base::reuse_address(true));
    server.acceptor.bind(endpoint);
    server.acceptor.listen(asio::socket_base::max_listen_connections);
    say(fmt::format("listening on {}:{}", config.host, server.acceptor.local_endpoint().port()));
}

/// The WebSocket port beside the TCP one, serving its clients as the TCP ones; false (the reason
/// on standard error) when it cannot listen.
bool listenWebSocket(asio::io_context& io, Server& server, const Config& config,
                     std::optional<tumblet::websocket::WebSocketListener>& ws) {
    tumblet::websocket::WebSocketListener::Options options;
    options.host = config.host;
    options.port = *config.wsPort;
    options.log = [](std::string_view line) { say(std::string(line)); };
    ws.emplace([&io](std::function<void()> f) { asio::post(io, std::move(f)); }, options);
    if (std::error_code ec = ws->listen([&server](std::shared_ptr<ByteLink> link) { server.serve(std::move(link)); })) {
        std::fprintf(stderr, "tumblet-msgserver: WebSocket %s:%u: %s\n", config.host.c_str(), unsigned{*config.wsPort},
                     ec.message().c_str());
        return false;
    }
    say(fmt::format("listening for WebSocket on {}:{}", config.host, ws->port()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    tumblet::Log::setOutput(1);
    Config config;
    if (const auto status = parseArguments(argc, argv, config)) return *status;
    try {
        asio::io_context io;
        Server server(io, config.limits);
        listenTcp(server, config);
        std::optional<tumblet::websocket::WebSocketListener> ws;
        if (config.wsPort && !listenWebSocket(io, server, config, ws)) return 1;
        std::fflush(stdout);
        asio::signal_set signals(io, SIGINT, SIGTERM);
        signals.async_wait([&](std::error_code, int) {
            server.stop();
            if (ws) ws->stop();
            io.stop();
        });
        server.accept();
        server.check();
        io.run();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumblet-msgserver: %s:%u: %s\n", config.host.c_str(), unsigned{config.port}, e.what());
        return 1;
    }
}
