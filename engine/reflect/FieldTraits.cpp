/*
 * Converts field values to and from JSON with the full library at hand. The readers check a
 * value's kind and range before they assign, so a refused value ends in a FieldError and leaves
 * the field as it was. Vectors, quaternion lists and colour lists share one checked list reader,
 * and their writers build on jsonFloat. The fieldjson functions are the small set of operations
 * that the header's templates call.
 */
#include "engine/reflect/FieldTraits.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace tumblet {

nlohmann::json jsonFloat(float v) {
    if (!std::isfinite(v)) return nullptr;
    char buf[32];
    // Nine significant digits are enough to restore any float, so the loop tries six first and
    // stops at the first exact match. 0.2f stops at once with "0.2"; 1.0f / 3 needs eight digits,
    // "0.33333334".
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    // Parsed as a double because that is what the JSON value stores: the double nearest to "0.2"
    // prints as 0.2, while the widened float would not.
    return std::strtod(buf, nullptr);
}

nlohmann::json jsonVec(Vec2 v) { return {jsonFloat(v.x), jsonFloat(v.y)}; }
nlohmann::json jsonVec(Vec3 v) { return {jsonFloat(v.x), jsonFloat(v.y), jsonFloat(v.z)}; }

namespace fieldjson {
bool isNull(const nlohmann::json& j) { return j.is_null(); }
bool isString(const nlohmann::json& j) { return j.is_string(); }
bool isInteger(const nlohmann::json& j) { return j.is_number_integer(); }
bool isNumber(const nlohmann::json& j) { return j.is_number(); }
bool isList(const nlohmann::json& j) { return j.is_array(); }
// The value must be a string, or the library throws its own error instead of a FieldError; the
// templates check isString first. The reference is into `j` and lives no longer than it.
const std::string& text(const nlohmann::json& j) { return j.get_ref<const std::string&>(); }
double number(const nlohmann::json& j) { return j.get<double>(); }
std::size_t size(const nlohmann::json& j) { return j.size(); }
// No bounds check here: `i` must be below size(j).
const nlohmann::json& item(const nlohmann::json& j, std::size_t i) { return j[i]; }

long long integer(const nlohmann::json& j, long long min, unsigned long long max) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        // Tested before the conversion to long long, which would wrap: 18446744073709551615 would
        // turn into -1.
        if (j.is_number_unsigned() &&
            j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            throwExpected("an integer in range", j);
        const auto i = j.get<long long>();
        // The i > 0 test keeps negative values out of the unsigned comparison, where -5 would look
        // huge and be refused even for a signed field. For an 8-bit unsigned field, -1 fails the
        // first half and 256 the second.
        if (i < min || (i > 0 && static_cast<unsigned long long>(i) > max)) throwExpected("an integer in range", j);
        return i;
    }
    if (j.is_number_float()) {
        // Whole and within the field's type before the cast (a cast of a value out of range is
        // undefined).
        const double d = j.get<double>();
        // Below 9e15 a double holds whole numbers exactly and the cast fits a long long. 3.0
        // passes; 3.5 falls through to the final throw.
        if (std::floor(d) == d && std::fabs(d) < 9e15) {
            if (d < static_cast<double>(min) || d > static_cast<double>(max)) throwExpected("an integer in range", j);
            return static_cast<long long>(d);
        }
    }
    throwExpected("an integer", j);
}

void setNull(nlohmann::json& out) { out = nullptr; }
void setBool(nlohmann::json& out, bool v) { out = v; }
void setInteger(nlohmann::json& out, long long v) { out = v; }
void setUnsigned(nlohmann::json& out, unsigned long long v) { out = v; }
void setNumber(nlohmann::json& out, double v) { out = v; }
void setFloat(nlohmann::json& out, float v) { out = jsonFloat(v); }
void setText(nlohmann::json& out, const std::string& v) { out = v; }
void setList(nlohmann::json& out) { out = nlohmann::json::array(); }
// Fill the returned item before appending again: growing the list may move its items and leave the
// reference dangling.
nlohmann::json& append(nlohmann::json& list) { return list.emplace_back(); }
}  // namespace fieldjson

// Strings are dumped with quotes and escapes, while lists and objects are only summarised to keep
// messages short: [1, 2, 3] becomes "a list of 3".
std::string describeJson(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::string: return j.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return j.dump();
    case nlohmann::json::value_t::array: return "a list of " + std::to_string(j.size());
    case nlohmann::json::value_t::object: return "an object";
    default: return "a value";
    }
}

void throwExpected(const char* what, const nlohmann::json& found) {
    throw FieldError(std::string("expected ") + what + ", found " + describeJson(found));
}

float floatValue(const nlohmann::json& j, const char* what) {
    // The kind is tested first, since get<double>() on a text would throw the library's error, not
    // a FieldError. The range is tested before the narrowing cast.
    if (!j.is_number() || !fitsFloat(j.get<double>())) throwExpected(what, j);
    return static_cast<float>(j.get<double>());
}

namespace {
// Reads a list of minN to maxN numbers as floats. One bad item refuses the whole list, and the
// message describes the list, not the item.
std::vector<float> numbers(const nlohmann::json& j, std::size_t minN, std::size_t maxN, const char* what) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) throwExpected(what, j);
    std::vector<float> out;
    for (const auto& e : j) {
        if (!e.is_number() || !fitsFloat(e.get<double>())) throwExpected(what, j);
        out.push_back(static_cast<float>(e.get<double>()));
    }
    return out;
}
}  // namespace

void FieldTraits<bool>::read(const nlohmann::json& j, bool& v, LoadContext&) {
    if (!j.is_boolean()) throwExpected("true or false", j);
    v = j.get<bool>();
}

void FieldTraits<std::string>::read(const nlohmann::json& j, std::string& v, LoadContext&) {
    if (!j.is_string()) throwExpected("a text", j);
    v = j.get<std::string>();
}

void FieldTraits<Vec2>::write(Vec2 v, DumpContext&, nlohmann::json& out) { out = jsonVec(v); }
void FieldTraits<Vec3>::write(Vec3 v, DumpContext&, nlohmann::json& out) { out = jsonVec(v); }
void FieldTraits<Quat>::write(Quat v, DumpContext&, nlohmann::json& out) {
    out = {jsonFloat(v.x), jsonFloat(v.y), jsonFloat(v.z), jsonFloat(v.w)};
}
void FieldTraits<Color>::write(Color v, DumpContext&, nlohmann::json& out) {
    out = {jsonFloat(v.r), jsonFloat(v.g), jsonFloat(v.b), jsonFloat(v.a)};
}

void FieldTraits<Vec2>::read(const nlohmann::json& j, Vec2& v, LoadContext&) {
    // A third number is accepted and dropped, so [1, 2, 5] reads as (1, 2).
    auto n = numbers(j, 2, 3, "a vector [x, y]");
    v = {n[0], n[1]};
}

void FieldTraits<Vec3>::read(const nlohmann::json& j, Vec3& v, LoadContext&) {
    auto n = numbers(j, 2, 3, "a vector [x, y, z]");
    // Two numbers are enough; z is then 0.
    v = {n[0], n[1], n.size() > 2 ? n[2] : 0.0f};
}

void FieldTraits<Quat>::read(const nlohmann::json& j, Quat& v, LoadContext&) {
    if (j.is_number()) {
        v = Quat::euler(0, 0, floatValue(j, "degrees within the range of a float"));
        return;
    }
    if (j.is_object() && j.contains("quat")) {
        auto n = numbers(j["quat"], 4, 4, "a quaternion [x, y, z, w]");
        // Normalised so that hand-written numbers need not have unit length: [0, 0, 2, 2] becomes
        // about [0, 0, 0.707, 0.707].
        v = Quat{n[0], n[1], n[2], n[3]}.normalized();
        return;
    }
    // A bare list means Euler angles, so four numbers without the "quat" key are refused.
    auto n = numbers(j, 3, 3, "Euler angles [x, y, z] in degrees");
    v = Quat::euler(n[0], n[1], n[2]);
}

void FieldTraits<Color>::read(const nlohmann::json& j, Color& v, LoadContext&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // The lengths count the '#': six digits without alpha, eight with it.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            char* end = nullptr;
            const unsigned long x = std::strtoul(s.c_str() + 1, &end, 16);
            // The parse must reach the end of the text; "#12zz56" stops at the first z and is
            // refused below.
            if (end && *end == '\0') {
                const bool alpha = s.size() == 9;
                // Drops the alpha byte so that both forms share the shifts below. "#ff800040"
                // leaves ff8000: red 1, green 128/255, blue 0, with alpha 64/255.
                const unsigned long rgb = alpha ? x >> 8 : x;
                v = {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
                     alpha ? (x & 0xFF) / 255.0f : 1.0f};
                return;
            }
        }
        throwExpected("a colour \"#rrggbb\" or [r, g, b, a]", j);
    }
    auto n = numbers(j, 3, 4, "a colour [r, g, b, a] in 0..1");
    v = {n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.0f};
}

void FieldTraits<LayerMask>::read(const nlohmann::json& j, LayerMask& v, LoadContext& ctx) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        std::uint32_t mask = 0;
        // Goes through the 32-bit unsigned reader for its range check, so -1 and 4294967296 are
        // refused.
        FieldTraits<std::uint32_t>::read(j, mask, ctx);
        v = LayerMask(mask);
        return;
    }
    if (j.is_array()) {
        std::uint32_t m = 0;
        for (const auto& e : j) {
            // The limit of 31 keeps the shift below within the 32 bits of the mask.
            if (!e.is_number_integer() || e.get<long long>() < 0 || e.get<long long>() > 31)
                throwExpected("layer numbers 0..31", j);
            // Layers [0, 3] give 1 | 8 = 9. Repeated layers change nothing, and an empty list
            // gives 0.
            m |= 1u << e.get<int>();
        }
        v = LayerMask(m);
        return;
    }
    throwExpected("a layer mask (integer or list of layers)", j);
}

void FieldTraits<Ref<GameObject>>::read(const nlohmann::json& j, Ref<GameObject>& v, LoadContext& ctx) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) throwExpected("a path to an object (text) or null", j);
    // resolveObject throws for a path it cannot resolve, so the field is never set to a missing
    // object.
    v = Ref<GameObject>(&ctx.resolveObject(j.get<std::string>()));
}

void FieldTraits<Ref<GameObject>>::write(const Ref<GameObject>& v, DumpContext& ctx, nlohmann::json& out) {
    if (!v) out = nullptr;
    else out = ctx.pathOf(*v.get());
}

namespace detail {
// Takes a predicate rather than a type so that it can be defined here, where GameObject is
// complete; the header only declares that class. Components are tried in the object's own order.
Component* findComponentOn(GameObject& g, bool (*matches)(Component*)) {
    for (const auto& c : g.components())
        if (matches(c.get())) return c.get();
    return nullptr;
}
// Writes only the object's path; on reading, the component is found again by its type. `c` must
// not be null, which the caller checks.
std::string componentPath(const Component* c, DumpContext& ctx) { return ctx.pathOf(c->gameObject()); }
}  // namespace detail

void FieldTraits<Key>::read(const nlohmann::json& j, Key& v, LoadContext&) {
    // A value that is not text and an unknown name both give an empty optional, so one check
    // refuses both.
    const auto k = j.is_string() ? keyFromName(j.get<std::string>()) : std::nullopt;
    if (!k) throwExpected("a key name (\"A\"..\"Z\", \"Space\", \"LeftShift\", \"Left\", ...)", j);
    v = *k;
}

}  // namespace tumblet
