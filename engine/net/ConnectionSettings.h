#pragma once
// The part of a client's settings file that says where it connects and how long it waits:
// {"host", "port", "wsPort", "connectTimeout" (seconds)}. The room service (assets/settings/room.json)
// and the message client (assets/settings/net.json) read these members through one reader, apply
// the launcher's override the same way and read it under the same lock; each file adds members
// of its own.

#include "engine/net/codec/Endpoint.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tumblet {

struct ConnectionSettings {
    std::string host;                            ///< the server's address
    std::uint16_t port = 0;                      ///< its TCP port (once in force: the port this build connects to)
    std::uint16_t wsPort = 0;                    ///< its WebSocket port (--ws-port), for the browser build
    std::chrono::milliseconds connectTimeout{};  ///< how long a connect may block the frame
};

/// Parses a settings document that must be one JSON object. Throws std::runtime_error, its text
/// starting with `what` ("room settings"), when it is not JSON or not an object.
nlohmann::json parseSettingsObject(std::string_view text, std::string_view what);

/// Reads "host" (a text), "port" and "wsPort" (integers 1-65535) and "connectTimeout" (seconds
/// 0.01-600, rounded to the nearest millisecond) of `object` into `s`; a member left out keeps its
/// value. Throws std::runtime_error "<what>: /<member>: expected ..." for a wrong kind or range.
void readConnectionSettings(const nlohmann::json& object, ConnectionSettings& s, std::string_view what);

/// Reads the settings file `name` of the assets through `read` when it exists. A file that cannot
/// be read (`read` throws) is logged once, "<name>: <error>; using the defaults", and `read`'s
/// settings are then left as they were: the caller keeps its defaults.
void readSettingsFile(std::string_view name, const std::function<void(std::string_view text)>& read);

/// The launcher's choice of server for one kind of connection (--room-server, --net-server):
/// set at start-up, read by whichever thread connects.
class ServerOverride {
public:
    void set(net::Endpoint endpoint);
    void clear();
    /// Makes `s` the settings in force: where the build's transport speaks WebSocket
    /// (Transport::usesWebSocket()) its port is its `wsPort`; then an override, when set, replaces
    /// the host and the port (it names the port of the build's own transport).
    void applyTo(ConnectionSettings& s) const;

private:
    mutable std::mutex m_mutex;
    std::optional<net::Endpoint> m_endpoint;
};

}  // namespace tumblet
