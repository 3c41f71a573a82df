/*
 * Checks and splits "HOST:PORT" text: parseEndpoint cuts it in two, parseHost and parsePort each
 * judge one side, and a bad side makes the whole result nullopt, with nothing thrown for bad
 * input.
 */
#include "engine/net/codec/Endpoint.h"

#include <algorithm>

namespace tumblet::net {

std::optional<std::uint16_t> parsePort(std::string_view text, bool allowZero) {
    // Five digits at most keep the value to 99999, so it cannot overflow before the range check.
    // Leading zeros count as digits: "00080" is 80, "000080" is refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535 || (value == 0 && !allowZero)) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<std::string> parseHost(std::string_view text) {
    const bool bracketed = text.size() >= 2 && text.front() == '[' && text.back() == ']';
    if (bracketed) text = text.substr(1, text.size() - 2);
    if (text.empty()) return std::nullopt;
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7f && c != '[' && c != ']';
    });
    if (!plain) return std::nullopt;
    // Inside brackets only an IPv6 address; outside them a colon would make the port ambiguous.
    const bool hasColon = text.find(':') != std::string_view::npos;
    if (bracketed != hasColon) return std::nullopt;
    return std::string(text);
}

std::optional<Endpoint> parseEndpoint(std::string_view text) {
    // The last colon is the one before the port: "[::1]:80" splits into "[::1]" and "80".
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto host = parseHost(text.substr(0, colon));
    const auto port = parsePort(text.substr(colon + 1));
    if (!host || !port) return std::nullopt;
    return Endpoint{std::move(*host), *port};
}

}  // namespace tumblet::net
