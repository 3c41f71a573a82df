// tumblet-roomserver: the online room server. Players join or create rooms by name, spawn
// networked copies of the allowed templates ("PlayerSp") and have their copies' transforms relayed
// to the others of their room (see docs/online.md for the protocol). Players connect over TCP, or
// over WebSocket on a second port (binary messages carrying the same frames, for the browser
// build). Several servers can share their rooms through one Redis: a room lives on one of them,
// and a client that asks another is sent there.
//
//   tumblet-roomserver [--host ADDRESS] [--port PORT] [--ws-port PORT]
//                      [--redis HOST:PORT [--public-address HOST:PORT] [--directory-ttl SECONDS]]
//                      [--max-connections N] [--max-per-address N]
//
// One line on standard error per event (listening, connect, join, refusal, redirect, drop),
// written by the log's own thread: a stalled reader of standard error never holds up the rooms
// (lines it cannot take are dropped and counted). Stops on Ctrl-C (SIGINT) or SIGTERM, giving up its rooms in the directory.

#include "engine/core/Log.h"
#include "engine/net/codec/Endpoint.h"
#include "engine/net/redis/RedisRoomDirectory.h"
#include "engine/net/room/RoomServer.h"
#include "engine/net/websocket/WebSocketListener.h"

#include <asio.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: tumblet-roomserver [--host ADDRESS] [--port PORT] [--ws-port PORT]\n"
    "                          [--redis HOST:PORT [--public-address HOST:PORT] [--directory-ttl SECONDS]]\n"
    "                          [--max-connections N] [--max-per-address N]\n"
    "  --host ADDRESS            address to listen on (default 127.0.0.1, loopback only)\n"
    "  --port PORT               TCP port, 0 for one the system picks (default 5055)\n"
    "  --ws-port PORT            also listen for WebSocket clients (binary messages) on PORT\n"
    "  --redis HOST:PORT         share rooms with other servers through this Redis (default: none)\n"
    "  --public-address HOST:PORT  the address other servers send clients to (default: --host and\n"
    "                            the TCP port bound)\n"
    "  --directory-ttl SECONDS   how long a room's entry lasts without this server's heartbeat\n"
    "                            (default 10; renewed three times within it)\n"
    "  --max-connections N       connections served at once; more are closed (default 1000, 0: no limit)\n"
    "  --max-per-address N       connections served at once from one address (default 32, 0: no limit)\n"
    "  --help                    print this and exit\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "tumblet-roomserver: %s\n%s", message.c_str(), kUsage);
    return 2;
}

/// What the command line asks for.
struct Config {
    tumblet::room::RoomServer::Options server;
    std::optional<std::uint16_t> wsPort;
    std::optional<tumblet::net::Endpoint> redis, publicAddress;
    double ttlSeconds = 10;
};

/// Reads one option's value into `config`; an empty string when it is good, else what is wrong.
std::string readOption(Config& config, const std::string& a, const std::string& v) {
    if (a == "--host") {
        config.server.host = v;
    } else if (a == "--port" || a == "--ws-port") {
        const auto port = tumblet::net::parsePort(v, /*allowZero=*/true);
        if (!port) return a + ": expected a number from 0 to 65535, found \"" + v + "\"";
        (a == "--port" ? config.server.port : config.wsPort.emplace()) = *port;
    } else if (a == "--redis" || a == "--public-address") {
        const auto address = tumblet::net::parseEndpoint(v);
        if (!address) return a + ": expected HOST:PORT, found \"" + v + "\"";
        (a == "--redis" ? config.redis : config.publicAddress) = address;
    } else if (a == "--max-connections" || a == "--max-per-address") {
        unsigned n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || end != v.data() + v.size() || n > 1000000)
            return a + ": expected a number from 0 to 1000000, found \"" + v + "\"";
        (a == "--max-connections" ? config.server.maxConnections : config.server.maxConnectionsPerAddress) = n;
    } else {
        char* end = nullptr;
        config.ttlSeconds = std::strtod(v.c_str(), &end);
        if (end != v.c_str() + v.size() || !std::isfinite(config.ttlSeconds) || config.ttlSeconds < 0.1 ||
            config.ttlSeconds > 3600)
            return "--directory-ttl: expected 0.1 to 3600 seconds, found \"" + v + "\"";
    }
    return {};
}

/// The command line into `config`; the exit status when the program is to stop here (--help, or a
/// usage error on standard error).
std::optional<int> parseArguments(int argc, char** argv, Config& config) {
    config.server.port = 5055;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool takesValue = a == "--host" || a == "--port" || a == "--ws-port" || a == "--redis" || a == "--public-address" ||
                                a == "--directory-ttl" || a == "--max-connections" || a == "--max-per-address";
        if (!takesValue) return usageError("unknown option \"" + a + "\"");
        if (i + 1 >= argc) return usageError(a + ": a value is missing");
        const std::string error = readOption(config, a, argv[++i]);
        if (!error.empty()) return usageError(error);
    }
    if (!config.redis && (config.publicAddress || config.ttlSeconds != 10))
        return usageError("--public-address and --directory-ttl need --redis");
    return std::nullopt;
}

/// The WebSocket port beside the TCP one, handing its connections to the room server; false (the
/// reason on standard error) when it cannot listen.
bool listenWebSocket(asio::io_context& io, tumblet::room::RoomServer& server, const Config& config,
                     std::optional<tumblet::websocket::WebSocketListener>& ws) {
    tumblet::websocket::WebSocketListener::Options wsOptions;
    wsOptions.host = config.server.host;
    wsOptions.port = *config.wsPort;
    ws.emplace([&io](std::function<void()> f) { asio::post(io, std::move(f)); }, wsOptions);
    if (std::error_code ec =
            ws->listen([&server](std::shared_ptr<tumblet::room::ByteLink> link) { server.adopt(std::move(link)); })) {
        std::fprintf(stderr, "tumblet-roomserver: WebSocket %s:%u: %s\n", config.server.host.c_str(), *config.wsPort,
                     ec.message().c_str());
        return false;
    }
    tumblet::Log::format("listening for WebSocket on {}:{}", config.server.host, ws->port());
    return true;
}

/// Shares the server's rooms through the Redis of --redis, advertising --public-address (else the
/// address and ports bound).
void useRedisDirectory(tumblet::room::RoomServer& server, const Config& config, std::uint16_t wsPort) {
    tumblet::redis::RedisRoomDirectory::Options d;
    d.host = config.redis->host;
    d.port = config.redis->port;
    d.self.host = config.publicAddress ? config.publicAddress->host : config.server.host;
    d.self.port = config.publicAddress ? config.publicAddress->port : server.port();
    d.self.wsPort = wsPort;
    d.timeToLive = std::chrono::milliseconds(static_cast<std::int64_t>(config.ttlSeconds * 1000));
    server.useDirectory(std::make_shared<tumblet::redis::RedisRoomDirectory>(d));
    tumblet::Log::format("room directory: Redis {}:{}, advertising {}:{}, entries live {} s", d.host, d.port, d.self.host,
                         d.self.port, config.ttlSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    Config config;
    if (const auto status = parseArguments(argc, argv, config)) return *status;

    asio::io_context io;
    tumblet::room::RoomServer server(io, config.server);
    if (std::error_code ec = server.listen()) {
        std::fprintf(stderr, "tumblet-roomserver: %s:%u: %s\n", config.server.host.c_str(), config.server.port,
                     ec.message().c_str());
        return 1;
    }
    std::optional<tumblet::websocket::WebSocketListener> ws;
    if (config.wsPort && !listenWebSocket(io, server, config, ws)) return 1;
    if (config.redis) useRedisDirectory(server, config, ws ? ws->port() : 0);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](std::error_code, int) {
        server.stop();
        if (ws) ws->stop();
        io.stop();
    });
    io.run();
    return 0;
}
