#pragma once
// Where a connection goes, as the launcher, the settings files and the servers' options write it:
// "HOST:PORT", or "[ADDRESS]:PORT" for an IPv6 address. The one reader of that text for the game,
// the servers and the tools.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tumblet::net {

struct Endpoint {
    std::string host;        ///< a name or an address; an IPv6 address without its brackets
    std::uint16_t port = 0;  ///< 1-65535

    bool operator==(const Endpoint&) const = default;
};

/// A port written in decimal digits only (no sign, no spaces, at most 5 digits): 1-65535, and 0
/// too where `allowZero` (a server's "let the system pick"). nullopt for anything else.
std::optional<std::uint16_t> parsePort(std::string_view text, bool allowZero = false);

/// "HOST:PORT" or "[IPV6]:PORT" with a port of 1-65535. The host must not be empty, must hold no
/// space or control character, and may hold a colon only inside brackets. nullopt for anything else.
std::optional<Endpoint> parseEndpoint(std::string_view text);

/// A host as parseEndpoint accepts it on its own ("HOST" or "[IPV6]"), brackets removed.
std::optional<std::string> parseHost(std::string_view text);

}  // namespace tumblet::net
