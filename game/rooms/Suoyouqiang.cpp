/*
 * Reads and writes the wall record through one table of names and member pointers. Both directions
 * walk that table, so the names accepted on load are the same ones written out.
 */
#include "game/rooms/Suoyouqiang.h"

#include <nlohmann/json.hpp>

#include <string>

// A template missing from this table would be rejected by name on load and left out on write, so a
// new member needs an entry here and a larger array size.
const Suoyouqiang::Entry Suoyouqiang::kFields[15] = {
    {"qiang_L", &Suoyouqiang::qiang_L},
    {"qiang_R", &Suoyouqiang::qiang_R},
    {"qiang_bot", &Suoyouqiang::qiang_bot},
    {"qiang_top", &Suoyouqiang::qiang_top},
    {"qiang_Zuoxia", &Suoyouqiang::qiang_Zuoxia},
    {"qiang_Zuoshang", &Suoyouqiang::qiang_Zuoshang},
    {"qiang_zuoyou", &Suoyouqiang::qiang_zuoyou},
    {"qiang_Youxia", &Suoyouqiang::qiang_Youxia},
    {"qiang_Youshang", &Suoyouqiang::qiang_Youshang},
    {"qiang_ZuoShangxia", &Suoyouqiang::qiang_ZuoShangxia},
    {"qiang_Zuoyouxia", &Suoyouqiang::qiang_Zuoyouxia},
    {"qiang_Youshangxia", &Suoyouqiang::qiang_Youshangxia},
    {"qiang_Shangzuoyou", &Suoyouqiang::qiang_Shangzuoyou},
    {"qiang_shangxia", &Suoyouqiang::qiang_shangxia},
    {"qiang_Zhong", &Suoyouqiang::qiang_Zhong},
};

namespace tumblet {

void FieldTraits<Suoyouqiang>::read(const nlohmann::json& j, Suoyouqiang& v, LoadContext& ctx) {
    if (!j.is_object()) throwExpected("an object of wall templates (qiang_L ... qiang_Zhong)", j);
    // Clears old templates first, so names left out of the object end up empty instead of keeping
    // earlier values.
    v = Suoyouqiang{};
    for (const auto& [key, value] : j.items()) {
        const Suoyouqiang::Entry* entry = nullptr;
        for (const auto& e : Suoyouqiang::kFields)
            if (key == e.name) entry = &e;
        if (!entry) throw FieldError("\"" + key + "\": not a wall template of Suoyouqiang");
        // Puts the key in front of a nested error, so a bad value under qiang_top is reported as
        // "qiang_top: " and the cause.
        try {
            FieldTraits<Template>::read(value, v.*(entry->field), ctx);
        } catch (const FieldError& e) { throw FieldError(key + ": " + e.what()); }
    }
}

void FieldTraits<Suoyouqiang>::write(const Suoyouqiang& v, DumpContext& ctx, nlohmann::json& out) {
    out = nlohmann::json::object();
    for (const auto& e : Suoyouqiang::kFields) FieldTraits<Template>::write(v.*(e.field), ctx, out[e.name]);
}

}  // namespace tumblet
