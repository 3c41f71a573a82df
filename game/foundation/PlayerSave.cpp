/*
 * Converts the save record to and from JSON. Writing emits three members in a fixed order; reading
 * goes through readInt, which tolerates a missing member but throws on a bad one.
 */
#include "game/foundation/PlayerSave.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

void to_json(nlohmann::ordered_json& j, const PlayerSave& s) {
    j = nlohmann::ordered_json::object();
    j["currPos"] = s.currPos;
    j["fenshu"] = s.fenshu;
    j["savelanguage"] = static_cast<int>(s.savelanguage);
}

namespace {
// A missing member gives the fallback, so a record without it still loads. A present one must be
// an integer: 3.0 or "3" throws.
int readInt(const nlohmann::json& j, const char* member, int fallback) {
    if (!j.contains(member)) return fallback;
    const auto& v = j[member];
    if (!v.is_number_integer() && !v.is_number_unsigned())
        throw std::runtime_error(std::string("member \"") + member + "\" is not an integer");
    // Read wide first so that 3000000000 fails the range test instead of being cut down to an int.
    const long long x = v.get<long long>();
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
        throw std::runtime_error(std::string("member \"") + member + "\" is out of range");
    return static_cast<int>(x);
}
}  // namespace

void from_json(const nlohmann::json& j, PlayerSave& s) {
    if (!j.is_object()) throw std::runtime_error("the save record is not a JSON object");
    // Filling a local record first leaves s unchanged if a member throws; its defaults serve as
    // the fallbacks.
    PlayerSave out;
    out.currPos = readInt(j, "currPos", out.currPos);
    out.fenshu = readInt(j, "fenshu", out.fenshu);
    out.savelanguage = static_cast<tumblet::SystemLanguage>(readInt(j, "savelanguage", static_cast<int>(out.savelanguage)));
    s = out;
}
