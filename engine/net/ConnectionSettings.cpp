/*
 * Reads and checks the connection members of a settings document, then lays the launcher's server
 * choice over them. Parsing and range faults are thrown as std::runtime_error; readSettingsFile()
 * is where they stop and become a log line. ServerOverride is applied last, to settings already
 * read, and its mutex guards the stored endpoint only.
 */
#include "engine/net/ConnectionSettings.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/net/Transport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace tumblet {
namespace {

[[noreturn]] void refuse(std::string_view what, std::string_view member, std::string_view expected) {
    throw std::runtime_error(fmt::format("{}: /{}: expected {}", what, member, expected));
}

std::uint16_t readPort(const nlohmann::json& value, std::string_view what, std::string_view member) {
    // A number written as 8080.0 is a float to the JSON library and is refused here.
    if (!value.is_number_integer()) refuse(what, member, "an integer from 1 to 65535");
    // Unsigned and signed integers are told apart: a huge unsigned one must not wrap into range.
    const bool inRange = value.is_number_unsigned() ? value.get<std::uint64_t>() >= 1 && value.get<std::uint64_t>() <= 65535
                                                    : value.get<std::int64_t>() >= 1 && value.get<std::int64_t>() <= 65535;
    if (!inRange) refuse(what, member, "an integer from 1 to 65535");
    return static_cast<std::uint16_t>(value.get<std::int64_t>());
}

}  // namespace

nlohmann::json parseSettingsObject(std::string_view text, std::string_view what) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) { throw std::runtime_error(fmt::format("{}: {}", what, e.what())); }
    if (!j.is_object()) throw std::runtime_error(fmt::format("{}: expected a JSON object", what));
    return j;
}

// Members are stored as they are checked, so a bad "port" throws after a new host is already in
// `s`. Callers that must keep old values read into a fresh object, as RoomSettings::parse does.
void readConnectionSettings(const nlohmann::json& j, ConnectionSettings& s, std::string_view what) {
    if (const auto it = j.find("host"); it != j.end()) {
        if (!it->is_string()) refuse(what, "host", "a string");
        s.host = it->get<std::string>();
    }
    if (const auto it = j.find("port"); it != j.end()) s.port = readPort(*it, what, "port");
    if (const auto it = j.find("wsPort"); it != j.end()) s.wsPort = readPort(*it, what, "wsPort");
    if (const auto it = j.find("connectTimeout"); it != j.end()) {
        // NaN fails both comparisons below, so a wrong kind and a bad range share one refusal.
        // Rewriting the test as `< 0.01 || > 600` would let NaN through.
        const double seconds = it->is_number() ? it->get<double>() : std::nan("");
        if (!(seconds >= 0.01 && seconds <= 600)) refuse(what, "connectTimeout", "seconds from 0.01 to 600");
        s.connectTimeout = std::chrono::milliseconds(std::llround(seconds * 1000.0));
    }
}

void readSettingsFile(std::string_view name, const std::function<void(std::string_view)>& read) {
    try {
        // A file that is not found skips `read` without a log line.
        if (auto text = Assets::tryReadText(name)) read(*text);
    } catch (const std::exception& e) { Log::format("{}: {}; using the defaults", name, e.what()); }
}

void ServerOverride::set(net::Endpoint endpoint) {
    std::lock_guard lock(m_mutex);
    m_endpoint = std::move(endpoint);
}

void ServerOverride::clear() {
    std::lock_guard lock(m_mutex);
    m_endpoint.reset();
}

void ServerOverride::applyTo(ConnectionSettings& s) const {
    // A build whose transport speaks WebSocket (the browser's) reaches the server's WebSocket port.
    if (Transport::usesWebSocket()) s.port = s.wsPort;
    // Held across both copies, so a concurrent set() cannot pair one server's host with another's
    // port. The override comes after the wsPort step and wins over it.
    std::lock_guard lock(m_mutex);
    if (m_endpoint) {
        s.host = m_endpoint->host;
        s.port = m_endpoint->port;
    }
}

}  // namespace tumblet
