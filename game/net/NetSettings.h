#pragma once
// Where the message client connects: the server address and port, and how long it waits for the
// connect. They come from the settings file assets/settings/net.json ({"host": "127.0.0.1",
// "port": 300, "wsPort": 301, "connectTimeout": 3}, the timeout in seconds); the launcher option
// --net-server HOST:PORT overrides the address and port for the run.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tumblet::net {

struct NetSettings {
    std::string host = "127.0.0.1";  ///< IPv4 address of the message server
    std::uint16_t port = 300;        ///< its TCP port (currentNetSettings(): the port this build connects to)
    std::uint16_t wsPort = 301;      ///< its WebSocket port (--ws-port), for the browser build
    /// How long a connect may block the frame before it is given up (a filtered host never answers).
    std::chrono::milliseconds connectTimeout{3000};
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

/// Splits "HOST:PORT" (port 1-65535); nullopt when the text is not of that form.
std::optional<NetSettings> parseServerOption(std::string_view text);

} // namespace tumblet::net
