#pragma once
// Where the message client connects: the server address and port, and how long it waits for the
// connect. They come from the settings file assets/settings/net.json ({"host": "127.0.0.1",
// "port": 300, "wsPort": 301, "connectTimeout": 3}, the timeout in seconds), read by the engine's
// reader of connection settings; the launcher option --net-server HOST:PORT overrides the address
// and port for the run.

#include "engine/net/ConnectionSettings.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tumblet::net {

struct NetSettings : ConnectionSettings {
    /// The defaults: 127.0.0.1, port 300, WebSocket port 301, a connect given up after 3 s.
    NetSettings() : ConnectionSettings{"127.0.0.1", 300, 301, std::chrono::milliseconds(3000)} {}
    /// The defaults with another server.
    NetSettings(std::string host, std::uint16_t port) : NetSettings() {
        this->host = std::move(host);
        this->port = port;
    }
};

/// Reads a settings document; missing members keep their defaults. Throws std::runtime_error
/// naming the member for a value of the wrong kind or out of range.
NetSettings parseNetSettings(std::string_view json);

/// The settings in force: the override if one was set, else the settings file, else the defaults.
/// A settings file that cannot be read is logged once and the defaults are used. Where the build's
/// transport speaks WebSocket (Transport::usesWebSocket()), `port` is the file's `wsPort`.
NetSettings currentNetSettings();

/// Makes every later client connect to host:port (the launcher's --net-server option); the other
/// settings still come from the file.
void setServerOverride(std::string host, std::uint16_t port);
void clearServerOverride();

}  // namespace tumblet::net
