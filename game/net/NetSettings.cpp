/*
 * Builds the settings in layers, each replacing the one before: the constructor's defaults, the
 * file's values, then the launcher's override.
 */
#include "game/net/NetSettings.h"

#include <nlohmann/json.hpp>

namespace tumblet::net {
namespace {

ServerOverride& serverOverride() {
    static ServerOverride o;
    return o;
}

}  // namespace

NetSettings parseNetSettings(std::string_view text) {
    constexpr std::string_view what = "net settings";
    NetSettings s;
    readConnectionSettings(parseSettingsObject(text, what), s, what);
    return s;
}

NetSettings currentNetSettings() {
    NetSettings s;
    // The result is assigned only after the whole text has parsed, so a bad file leaves the
    // defaults untouched.
    readSettingsFile("settings/net.json", [&](std::string_view text) { s = parseNetSettings(text); });
    serverOverride().applyTo(s);
    return s;
}

void setServerOverride(std::string host, std::uint16_t port) { serverOverride().set({std::move(host), port}); }
void clearServerOverride() { serverOverride().clear(); }

}  // namespace tumblet::net
