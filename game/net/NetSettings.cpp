/*
 * Works out which server to contact. Built-in defaults come first, then the settings asset, then
 * the WebSocket port where the transport needs it, and last an override set at run time. The
 * override is shared state behind a mutex, and currentNetSettings builds a new result on each
 * call, so a changed override shows up at the next call.
 */
#include "game/net/NetSettings.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/net/Transport.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <mutex>
#include <stdexcept>

namespace tumblet::net {
namespace {

std::mutex g_mutex;
std::optional<NetSettings> g_override;

} // namespace

// Members that are absent keep their defaults; malformed JSON or a bad value throws, so no partly
// filled result is returned.
NetSettings parseNetSettings(std::string_view text) {
    NetSettings s;
    const auto j = nlohmann::json::parse(text.begin(), text.end());
    if (!j.is_object()) throw std::runtime_error("net settings: expected a JSON object");
    if (j.contains("host")) {
        if (!j["host"].is_string()) throw std::runtime_error("net settings: /host: expected a string");
        s.host = j["host"].get<std::string>();
    }
    if (j.contains("port")) {
        const auto& p = j["port"];
        if (!p.is_number_integer() || p.get<std::int64_t>() < 1 || p.get<std::int64_t>() > 65535)
            throw std::runtime_error("net settings: /port: expected an integer from 1 to 65535");
        s.port = static_cast<std::uint16_t>(p.get<std::int64_t>());
    }
    if (j.contains("wsPort")) {
        const auto& p = j["wsPort"];
        if (!p.is_number_integer() || p.get<std::int64_t>() < 1 || p.get<std::int64_t>() > 65535)
            throw std::runtime_error("net settings: /wsPort: expected an integer from 1 to 65535");
        s.wsPort = static_cast<std::uint16_t>(p.get<std::int64_t>());
    }
    if (j.contains("connectTimeout")) {
        const auto& t = j["connectTimeout"];
        if (!t.is_number() || !(t.get<double>() >= 0.01 && t.get<double>() <= 600))
            throw std::runtime_error("net settings: /connectTimeout: expected seconds from 0.01 to 600");
        // Seconds become whole milliseconds, the added half rounding to nearest: 1.2346 gives
        // 1234.6 + 0.5 = 1235.1, cut to 1235.
        s.connectTimeout = std::chrono::milliseconds(static_cast<std::int64_t>(t.get<double>() * 1000.0 + 0.5));
    }
    return s;
}

NetSettings currentNetSettings() {
    NetSettings s;
    try {
        // Assigned only after the whole text has parsed, so one bad member leaves every setting at
        // its default, even if the host was valid.
        if (auto text = Assets::tryReadText("settings/net.json")) s = parseNetSettings(*text);
    } catch (const std::exception& e) {
        Log::format("settings/net.json: {}", e.what());
    }
    // A build whose transport speaks WebSocket (the browser's) reaches the server's WebSocket port.
    if (Transport::usesWebSocket()) s.port = s.wsPort;
    // Applied last, so an override's port is used as given, also on a WebSocket build. Only host
    // and port are replaced; the timeout still comes from the asset or the default.
    std::lock_guard lock(g_mutex);
    if (g_override) {
        s.host = g_override->host;
        s.port = g_override->port;
    }
    return s;
}

void setServerOverride(std::string host, std::uint16_t port) {
    std::lock_guard lock(g_mutex);
    g_override = NetSettings{std::move(host), port};
}

void clearServerOverride() {
    std::lock_guard lock(g_mutex);
    g_override.reset();
}

std::optional<NetSettings> parseServerOption(std::string_view text) {
    // The last colon separates the port, so a host may contain colons itself: "::1:7000" gives
    // host "::1" and port 7000. An empty host is refused.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The number must use up the whole text after the colon, so "80x", an empty port and a signed
    // one all give nullopt, as do 0 and 65536.
    if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
        return std::nullopt;
    return NetSettings{std::string(text.substr(0, colon)), static_cast<std::uint16_t>(port)};
}

} // namespace tumblet::net
