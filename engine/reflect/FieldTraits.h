#pragma once
// How each kind of field is read from a scene file and written to a dump.
//
// FieldTraits<V> has `read(json, V&, LoadContext&)` (throws FieldError with what was expected and
// what was found) and `write(const V&, DumpContext&) -> json`. Kinds: booleans, numbers, text,
// enums (their integer or, where EnumNames<E> is given, their name), vectors, quaternions (Euler
// degrees), colours, layer masks, keys (their names), references to objects and components (a
// path in the same file), assets (their own headers add traits: templates, sprites, clips) and
// lists (vectors and List) of any of these.
// Engine headers may add specialisations for their own types.

#include "engine/core/EnumNames.h"
#include "engine/core/Errors.h"
#include "engine/core/InputState.h"
#include "engine/core/List.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <nlohmann/json.hpp>

#include <cmath>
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
inline nlohmann::json jsonVec(Vec2 v) { return {jsonFloat(v.x), jsonFloat(v.y)}; }
inline nlohmann::json jsonVec(Vec3 v) { return {jsonFloat(v.x), jsonFloat(v.y), jsonFloat(v.z)}; }

/// Short description of a JSON value for error messages: a number, "text", an object, ...
std::string describeJson(const nlohmann::json& j);
[[noreturn]] void throwExpected(const char* what, const nlohmann::json& found);

/// Whether a number read as a double keeps its value, within rounding, as a float: finite and no
/// larger than the largest float (1e39 is refused, where a cast would give infinity).
inline bool fitsFloat(double d) { return std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()); }
/// A JSON number as a float; throws FieldError ("expected <what>") for anything else, a number
/// beyond the range of a float included.
float floatValue(const nlohmann::json& j, const char* what);


template <typename V, typename Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static void read(const nlohmann::json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) throwExpected("true or false", j);
        v = j.get<bool>();
    }
    static nlohmann::json write(bool v, DumpContext&) { return v; }
};

template <typename V>
struct FieldTraits<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static void read(const nlohmann::json& j, V& v, LoadContext&) {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                throwExpected("an integer in range", j);
            const auto i = j.get<long long>();
            if (i < static_cast<long long>(std::numeric_limits<V>::min()) ||
                (i > 0 && static_cast<unsigned long long>(i) > static_cast<unsigned long long>(std::numeric_limits<V>::max())))
                throwExpected("an integer in range", j);
            v = static_cast<V>(i);
            return;
        }
        if (j.is_number_float()) {
            // Whole and within the field's type before the cast (a cast of a value out of range
            // is undefined).
            const double d = j.get<double>();
            if (std::floor(d) == d && std::fabs(d) < 9e15) {
                if (d < static_cast<double>(std::numeric_limits<V>::min()) || d > static_cast<double>(std::numeric_limits<V>::max()))
                    throwExpected("an integer in range", j);
                v = static_cast<V>(d);
                return;
            }
        }
        throwExpected("an integer", j);
    }
    static nlohmann::json write(V v, DumpContext&) { return v; }
};

template <typename V>
struct FieldTraits<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static void read(const nlohmann::json& j, V& v, LoadContext&) {
        if (!j.is_number()) throwExpected("a number", j);
        if constexpr (std::is_same_v<V, float>) {
            v = floatValue(j, "a number within the range of a float");
        } else {
            v = j.get<V>();
        }
    }
    static nlohmann::json write(V v, DumpContext&) {
        if constexpr (std::is_same_v<V, float>) return jsonFloat(v);
        if (!std::isfinite(v)) return nullptr;
        return static_cast<double>(v);
    }
};

template <>
struct FieldTraits<std::string> {
    static void read(const nlohmann::json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) throwExpected("a text", j);
        v = j.get<std::string>();
    }
    static nlohmann::json write(const std::string& v, DumpContext&) { return v; }
};

template <typename E, typename = void>
struct HasEnumNames : std::false_type {};
template <typename E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::values)>> : std::true_type {};

template <typename E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const nlohmann::json& j, E& v, LoadContext& ctx) {
        if constexpr (HasEnumNames<E>::value) {
            if (j.is_string()) {
                for (const auto& [name, value] : EnumNames<E>::values)
                    if (j.get<std::string>() == name) {
                        v = value;
                        return;
                    }
                throwExpected("a name of the enumeration", j);
            }
        }
        if (!j.is_number_integer()) throwExpected("an enumeration value (integer)", j);
        // The value must fit the enumeration's own type before it becomes one.
        using U = std::underlying_type_t<E>;
        U u{};
        FieldTraits<U>::read(j, u, ctx);
        v = static_cast<E>(u);
    }
    static nlohmann::json write(E v, DumpContext&) { return static_cast<long long>(v); }
};

template <>
struct FieldTraits<Vec2> {
    static void read(const nlohmann::json& j, Vec2& v, LoadContext&);
    static nlohmann::json write(Vec2 v, DumpContext&) { return jsonVec(v); }
};

template <>
struct FieldTraits<Vec3> {
    static void read(const nlohmann::json& j, Vec3& v, LoadContext&);
    static nlohmann::json write(Vec3 v, DumpContext&) { return jsonVec(v); }
};

template <>
struct FieldTraits<Quat> {
    /// Euler degrees [x, y, z], a number (degrees about z), or {"quat": [x, y, z, w]}.
    static void read(const nlohmann::json& j, Quat& v, LoadContext&);
    static nlohmann::json write(Quat v, DumpContext&) { return {jsonFloat(v.x), jsonFloat(v.y), jsonFloat(v.z), jsonFloat(v.w)}; }
};

template <>
struct FieldTraits<Color> {
    /// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
    static void read(const nlohmann::json& j, Color& v, LoadContext&);
    static nlohmann::json write(Color v, DumpContext&) { return {jsonFloat(v.r), jsonFloat(v.g), jsonFloat(v.b), jsonFloat(v.a)}; }
};

template <>
struct FieldTraits<LayerMask> {
    /// The mask as an integer, or a list of layer numbers.
    static void read(const nlohmann::json& j, LayerMask& v, LoadContext&);
    static nlohmann::json write(LayerMask v, DumpContext&) { return v.value; }
};

/// References: a path in the same file, or null.
template <>
struct FieldTraits<Ref<GameObject>> {
    static void read(const nlohmann::json& j, Ref<GameObject>& v, LoadContext& ctx);
    static nlohmann::json write(const Ref<GameObject>& v, DumpContext& ctx);
};

namespace detail {
/// The first component of `g` for which `matches` holds, or nullptr.
Component* findComponentOn(GameObject& g, bool (*matches)(Component*));
std::string componentPath(const Component* c, DumpContext& ctx);
} // namespace detail

template <typename T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(const nlohmann::json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) throwExpected("a path to an object (text) or null", j);
        GameObject& g = ctx.resolveObject(j.get<std::string>());
        Component* c = detail::findComponentOn(g, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
        if (!c)
            throw FieldError("the object \"" + j.get<std::string>() + "\" has no " + detail::prettyTypeName(typeid(T)));
        v = Ref<T>(dynamic_cast<T*>(c));
    }
    static nlohmann::json write(const Ref<T>& v, DumpContext& ctx) {
        if (!v) return nullptr;
        return detail::componentPath(v.get(), ctx);
    }
};

template <typename V>
struct FieldTraits<std::vector<V>> {
    static void read(const nlohmann::json& j, std::vector<V>& v, LoadContext& ctx) {
        if (!j.is_array()) throwExpected("a list", j);
        v.clear();
        v.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            V item{};
            try {
                FieldTraits<V>::read(j[i], item, ctx);
            } catch (const FieldError& e) {
                throw FieldError("item " + std::to_string(i) + ": " + e.what());
            }
            v.push_back(std::move(item));
        }
    }
    static nlohmann::json write(const std::vector<V>& v, DumpContext& ctx) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& item : v) a.push_back(FieldTraits<V>::write(item, ctx));
        return a;
    }
};

/// A key as a scene-file field: its name ("Space", "J", "Left"); dumps write the name.
template <>
struct FieldTraits<Key> {
    static void read(const nlohmann::json& j, Key& v, LoadContext&);
    static nlohmann::json write(Key v, DumpContext&) { return keyName(v); }
};

/// A checked list reads and dumps like a vector.
template <typename V>
struct FieldTraits<List<V>> {
    static void read(const nlohmann::json& j, List<V>& v, LoadContext& ctx) { FieldTraits<std::vector<V>>::read(j, v.items(), ctx); }
    static nlohmann::json write(const List<V>& v, DumpContext& ctx) { return FieldTraits<std::vector<V>>::write(v.items(), ctx); }
};

} // namespace tumblet
