// tumblet-roomserver: the online room server. Players join or create rooms by name, spawn
// networked copies of the allowed templates ("PlayerSp") and have their copies' transforms relayed
// to the others of their room (see docs/online.md for the protocol).
//
//   tumblet-roomserver [--host ADDRESS] [--port PORT]     default 127.0.0.1:5055 (loopback)
//
// One flushed line on standard error per event (listening, connect, join, refusal, drop). Stops on
// Ctrl-C (SIGINT) or SIGTERM.

#include "engine/net/room/RoomServer.h"

#include <asio.hpp>

#include <charconv>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: tumblet-roomserver [--host ADDRESS] [--port PORT]\n"
    "  --host ADDRESS  address to listen on (default 127.0.0.1, loopback only)\n"
    "  --port PORT     TCP port, 0 for one the system picks (default 5055)\n"
    "  --help          print this and exit\n";

} // namespace

int main(int argc, char** argv) {
    tumblet::room::RoomServer::Options options;
    options.port = 5055;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if ((a == "--host" || a == "--port") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--host") {
                options.host = v;
                continue;
            }
            unsigned port = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
            if (ec != std::errc() || end != v.data() + v.size() || port > 65535) {
                std::fprintf(stderr, "tumblet-roomserver: --port: expected a number from 0 to 65535, found \"%s\"\n", v.c_str());
                return 2;
            }
            options.port = static_cast<std::uint16_t>(port);
            continue;
        }
        std::fprintf(stderr, "tumblet-roomserver: unknown option \"%s\"\n%s", a.c_str(), kUsage);
        return 2;
    }
    asio::io_context io;
    tumblet::room::RoomServer server(io, options);
    if (std::error_code ec = server.listen()) {
        std::fprintf(stderr, "tumblet-roomserver: %s:%u: %s\n", options.host.c_str(), options.port, ec.message().c_str());
        return 1;
    }
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](std::error_code, int) {
        server.stop();
        io.stop();
    });
    io.run();
    return 0;
}
