#pragma once
// How each kind of field is read from a scene file and written to a dump.
//
// FieldTraits<V> has `read(json, V&, LoadContext&)` (throws FieldError with what was expected and
// what was found) and `write(const V&, DumpContext&, json& out)`. Kinds: booleans, numbers, text,
// enums (their integer or, where EnumNames<E> is given, their name), vectors, quaternions (Euler
// degrees), colours, layer masks, keys (their names), references to objects and components (a
// path in the same file), assets (their own headers add traits: templates, sprites, clips) and
// lists (vectors and List) of any of these.
// Engine headers may add specialisations for their own types.
//
// The header sees JSON only through its forward declaration: the kinds made for any type (numbers,
// enums, references, lists) ask and change values through the few functions of `fieldjson`, and
// the others are defined in .cpp files. So a header that adds a kind, and every .cpp that fills a
// class's table (engine/reflect/TypeBuilder.h), compiles without the JSON library; a specialisation
// does the same: declare its read and write here, define them where the full library is included.

#include "engine/core/EnumNames.h"
#include "engine/core/Errors.h"
#include "engine/core/InputState.h"
#include "engine/core/List.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <nlohmann/json_fwd.hpp>

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace tumblet {

class GameObject;
class Transform;
class Component;

/// A field value that does not fit its field; the loader adds the file and place.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What a field reader may ask of the file being loaded.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// The object at `path` ("Canvas/Score", "Field/Box[3]") in the same file; throws FieldError.
    virtual GameObject& resolveObject(const std::string& path) = 0;
};

/// What a field writer may ask when dumping.
class DumpContext {
public:
    virtual ~DumpContext() = default;
    /// The dump path of an object ("Field/Box[41]").
    virtual std::string pathOf(const GameObject& object) = 0;
};

/// A float as the shortest decimal that reads back as the same float (0.2f dumps as 0.2, not as
/// 0.20000000298023224); null for NaN and infinities.
nlohmann::json jsonFloat(float v);
nlohmann::json jsonVec(Vec2 v);
nlohmann::json jsonVec(Vec3 v);

/// Short description of a JSON value for error messages: a number, "text", an object, ...
std::string describeJson(const nlohmann::json& j);
[[noreturn]] void throwExpected(const char* what, const nlohmann::json& found);

/// Whether a number read as a double keeps its value, within rounding, as a float: finite and no
/// larger than the largest float (1e39 is refused, where a cast would give infinity).
inline bool fitsFloat(double d) { return std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()); }
/// A JSON number as a float; throws FieldError ("expected <what>") for anything else, a number
/// beyond the range of a float included.
float floatValue(const nlohmann::json& j, const char* what);

/// What the field kinds of this header ask of a JSON value and do to one, out of line so that they
/// need only the forward declaration.
namespace fieldjson {
bool isNull(const nlohmann::json& j);
bool isString(const nlohmann::json& j);
/// A whole number stored as one (signed or unsigned), not 1.0.
bool isInteger(const nlohmann::json& j);
bool isNumber(const nlohmann::json& j);
bool isList(const nlohmann::json& j);
/// The text of a string value.
const std::string& text(const nlohmann::json& j);
/// The value of a number as a double.
double number(const nlohmann::json& j);
/// The length of a list and its items.
std::size_t size(const nlohmann::json& j);
const nlohmann::json& item(const nlohmann::json& j, std::size_t i);
/// An integer field's value: a whole number in [min, max] (or one written as a float, 3.0), else
/// FieldError ("expected an integer in range" / "expected an integer").
long long integer(const nlohmann::json& j, long long min, unsigned long long max);

void setNull(nlohmann::json& out);
void setBool(nlohmann::json& out, bool v);
void setInteger(nlohmann::json& out, long long v);
void setUnsigned(nlohmann::json& out, unsigned long long v);
void setNumber(nlohmann::json& out, double v);
/// jsonFloat: the shortest decimal, null for NaN and infinities.
void setFloat(nlohmann::json& out, float v);
void setText(nlohmann::json& out, const std::string& v);
/// Makes `out` an empty list; `append` adds a null item and returns it to be set.
void setList(nlohmann::json& out);
nlohmann::json& append(nlohmann::json& list);
}  // namespace fieldjson

template <typename V, typename Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static void read(const nlohmann::json& j, bool& v, LoadContext&);
    static void write(bool v, DumpContext&, nlohmann::json& out) { fieldjson::setBool(out, v); }
};

template <typename V>
struct FieldTraits<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static void read(const nlohmann::json& j, V& v, LoadContext&) {
        v = static_cast<V>(fieldjson::integer(j, static_cast<long long>(std::numeric_limits<V>::min()),
                                              static_cast<unsigned long long>(std::numeric_limits<V>::max())));
    }
    static void write(V v, DumpContext&, nlohmann::json& out) {
        if constexpr (std::is_signed_v<V>) fieldjson::setInteger(out, v);
        else fieldjson::setUnsigned(out, v);
    }
};

template <typename V>
struct FieldTraits<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static void read(const nlohmann::json& j, V& v, LoadContext&) {
        if (!fieldjson::isNumber(j)) throwExpected("a number", j);
        if constexpr (std::is_same_v<V, float>) {
            v = floatValue(j, "a number within the range of a float");
        } else {
            v = static_cast<V>(fieldjson::number(j));
        }
    }
    static void write(V v, DumpContext&, nlohmann::json& out) {
        if constexpr (std::is_same_v<V, float>) fieldjson::setFloat(out, v);
        else if (!std::isfinite(v)) fieldjson::setNull(out);
        else fieldjson::setNumber(out, static_cast<double>(v));
    }
};

template <>
struct FieldTraits<std::string> {
    static void read(const nlohmann::json& j, std::string& v, LoadContext&);
    static void write(const std::string& v, DumpContext&, nlohmann::json& out) { fieldjson::setText(out, v); }
};

template <typename E, typename = void>
struct HasEnumNames : std::false_type {};
template <typename E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::values)>> : std::true_type {};

template <typename E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const nlohmann::json& j, E& v, LoadContext& ctx) {
        if constexpr (HasEnumNames<E>::value) {
            if (fieldjson::isString(j)) {
                for (const auto& [name, value] : EnumNames<E>::values)
                    if (fieldjson::text(j) == name) {
                        v = value;
                        return;
                    }
                throwExpected("a name of the enumeration", j);
            }
        }
        if (!fieldjson::isInteger(j)) throwExpected("an enumeration value (integer)", j);
        // The value must fit the enumeration's own type before it becomes one.
        using U = std::underlying_type_t<E>;
        U u{};
        FieldTraits<U>::read(j, u, ctx);
        v = static_cast<E>(u);
    }
    static void write(E v, DumpContext&, nlohmann::json& out) { fieldjson::setInteger(out, static_cast<long long>(v)); }
};

template <>
struct FieldTraits<Vec2> {
    static void read(const nlohmann::json& j, Vec2& v, LoadContext&);
    static void write(Vec2 v, DumpContext&, nlohmann::json& out);
};

template <>
struct FieldTraits<Vec3> {
    static void read(const nlohmann::json& j, Vec3& v, LoadContext&);
    static void write(Vec3 v, DumpContext&, nlohmann::json& out);
};

template <>
struct FieldTraits<Quat> {
    /// Euler degrees [x, y, z], a number (degrees about z), or {"quat": [x, y, z, w]}.
    static void read(const nlohmann::json& j, Quat& v, LoadContext&);
    /// [x, y, z, w].
    static void write(Quat v, DumpContext&, nlohmann::json& out);
};

template <>
struct FieldTraits<Color> {
    /// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
    static void read(const nlohmann::json& j, Color& v, LoadContext&);
    /// [r, g, b, a].
    static void write(Color v, DumpContext&, nlohmann::json& out);
};

template <>
struct FieldTraits<LayerMask> {
    /// The mask as an integer, or a list of layer numbers.
    static void read(const nlohmann::json& j, LayerMask& v, LoadContext&);
    static void write(LayerMask v, DumpContext&, nlohmann::json& out) { fieldjson::setUnsigned(out, v.value); }
};

/// References: a path in the same file, or null.
template <>
struct FieldTraits<Ref<GameObject>> {
    static void read(const nlohmann::json& j, Ref<GameObject>& v, LoadContext& ctx);
    static void write(const Ref<GameObject>& v, DumpContext& ctx, nlohmann::json& out);
};

namespace detail {
/// The first component of `g` for which `matches` holds, or nullptr.
Component* findComponentOn(GameObject& g, bool (*matches)(Component*));
std::string componentPath(const Component* c, DumpContext& ctx);
}  // namespace detail

template <typename T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(const nlohmann::json& j, Ref<T>& v, LoadContext& ctx) {
        if (fieldjson::isNull(j)) {
            v.reset();
            return;
        }
        if (!fieldjson::isString(j)) throwExpected("a path to an object (text) or null", j);
        GameObject& g = ctx.resolveObject(fieldjson::text(j));
        Component* c = detail::findComponentOn(g, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
        if (!c) throw FieldError("the object \"" + fieldjson::text(j) + "\" has no " + detail::prettyTypeName(typeid(T)));
        v = Ref<T>(dynamic_cast<T*>(c));
    }
    static void write(const Ref<T>& v, DumpContext& ctx, nlohmann::json& out) {
        if (!v) fieldjson::setNull(out);
        else fieldjson::setText(out, detail::componentPath(v.get(), ctx));
    }
};

template <typename V>
struct FieldTraits<std::vector<V>> {
    static void read(const nlohmann::json& j, std::vector<V>& v, LoadContext& ctx) {
        if (!fieldjson::isList(j)) throwExpected("a list", j);
        const std::size_t n = fieldjson::size(j);
        v.clear();
        v.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            V item{};
            try {
                FieldTraits<V>::read(fieldjson::item(j, i), item, ctx);
            } catch (const FieldError& e) { throw FieldError("item " + std::to_string(i) + ": " + e.what()); }
            v.push_back(std::move(item));
        }
    }
    static void write(const std::vector<V>& v, DumpContext& ctx, nlohmann::json& out) {
        fieldjson::setList(out);
        for (const auto& item : v) FieldTraits<V>::write(item, ctx, fieldjson::append(out));
    }
};

/// A key as a scene-file field: its name ("Space", "J", "Left"); dumps write the name.
template <>
struct FieldTraits<Key> {
    static void read(const nlohmann::json& j, Key& v, LoadContext&);
    static void write(Key v, DumpContext&, nlohmann::json& out) { fieldjson::setText(out, keyName(v)); }
};

/// A checked list reads and dumps like a vector.
template <typename V>
struct FieldTraits<List<V>> {
    static void read(const nlohmann::json& j, List<V>& v, LoadContext& ctx) {
        FieldTraits<std::vector<V>>::read(j, v.items(), ctx);
    }
    static void write(const List<V>& v, DumpContext& ctx, nlohmann::json& out) {
        FieldTraits<std::vector<V>>::write(v.items(), ctx, out);
    }
};

}  // namespace tumblet
