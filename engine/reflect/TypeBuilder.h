#pragma once
// TypeBuilder: fills the reflection table of a component class with its name, a factory, the
// fields a level author sets (and that dumps show) and the methods that may be called by name. One
// table serves scene loading, delayed calls and routines started by name, UI button bindings and
// animation events.
//
// The tables themselves and their look-up live with the objects (engine/core/TypeInfo.h), since the
// engine asks them which frame hooks a class has. A class declares its table with
// TUMBLET_COMPONENT (engine/reflect/Reflect.h, all its header needs) and fills it in its .cpp,
// which includes this header for TUMBLET_REFLECT:
//
//   // Spinner.h
//   #include "engine/reflect/Reflect.h"
//   class Spinner : public Behaviour {
//       TUMBLET_COMPONENT(Spinner)
//       float speed = 90;
//       void reverse();
//   };
//
//   // Spinner.cpp
//   #include "engine/reflect/TypeBuilder.h"
//   TUMBLET_REFLECT(Spinner) {
//       t.field("speed", &Spinner::speed);
//       t.method("reverse", &Spinner::reverse);
//   }

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeInfo.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/reflect/Reflect.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace tumblet {

class Behaviour;

namespace detail {
template <typename V>
V anyArgument(const std::any& a, std::string_view method);
}

namespace detail {
/// Kinds of field that can be left empty: references, assets, texts and lists.
template <typename V>
constexpr bool canBeEmpty = requires(const V& v) {
    v.empty();
}
|| (std::is_constructible_v<bool, const V&> && !std::is_arithmetic_v<V> && !std::is_enum_v<V>);

template <typename V>
bool fieldEmpty(const V& v) {
    if constexpr (requires {
                      v.begin();
                      v.end();
                      v.empty();
                      typename V::value_type;
                  } &&
                  !std::is_same_v<V, std::string>) {
        if (v.empty()) return true;
        if constexpr (canBeEmpty<typename V::value_type>)
            for (const auto& item : v)
                if (fieldEmpty(item)) return true;
        return false;
    } else if constexpr (requires { v.empty(); }) {
        return v.empty();
    } else {
        return !static_cast<bool>(v);
    }
}
}  // namespace detail

namespace detail {

template <typename V>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};

/// The editor type of a field of kind V (FieldInfo::editorType). A FieldTraits specialisation
/// may say its own with `static constexpr const char* editorType = "file";`.
template <typename V>
void describeEditorType(FieldInfo& f) {
    if constexpr (requires { FieldTraits<V>::editorType; }) {
        f.editorType = FieldTraits<V>::editorType;
    } else if constexpr (std::is_same_v<V, bool>) {
        f.editorType = "bool";
    } else if constexpr (std::is_enum_v<V>) {
        if constexpr (HasEnumNames<V>::value) {
            f.editorType = "enum";
            f.enumType = detail::prettyTypeName(typeid(V));
            if (f.enumType.starts_with("tumblet::")) f.enumType.erase(0, 9);
            for (const auto& [name, value] : EnumNames<V>::values) f.enumValues.emplace_back(name, static_cast<long long>(value));
        } else {
            f.editorType = "int";
        }
    } else if constexpr (std::is_integral_v<V>) {
        f.editorType = "int";
    } else if constexpr (std::is_floating_point_v<V>) {
        f.editorType = "float";
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, Key>) {
        f.editorType = "string";
    } else if constexpr (std::is_same_v<V, Color>) {
        f.editorType = "color";
    } else if constexpr (IsRef<V>::value) {
        f.editorType = "object";
    } else {
        f.editorType = "json";
    }
}

}  // namespace detail

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

    /// Inherits the fields and methods of a registered base class.
    template <typename Base>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<Base, T>);
        m_info.base = std::type_index(typeid(Base));
        return *this;
    }

    /// A data member of T (or of a base of T).
    template <typename C, typename V>
    TypeBuilder& field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        m_info.fields.push_back({std::move(name),
                                 [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                     FieldTraits<V>::read(j, static_cast<T&>(c).*member, ctx);
                                 },
                                 [member](const Component& c, DumpContext& ctx, nlohmann::json& out) {
                                     FieldTraits<V>::write(static_cast<const T&>(c).*member, ctx, out);
                                 },
                                 {},
                                 false,
                                 {},
                                 {},
                                 {}});
        detail::describeEditorType<V>(m_info.fields.back());
        if constexpr (detail::canBeEmpty<V>)
            m_info.fields.back().isEmpty = [member](const Component& c) {
                return detail::fieldEmpty(static_cast<const T&>(c).*member);
            };
        return *this;
    }

    /// Marks the field added last as one the level author must set (a reference, asset, text or
    /// list); `tumblet --check-scene` lists it when a scene leaves it empty:
    ///   t.field("activeLayer", &UIBase::activeLayer).required();
    TypeBuilder& required() {
        if (m_info.fields.empty() || !m_info.fields.back().isEmpty)
            throw std::logic_error(m_info.name + ": required() follows a field that can be left empty");
        m_info.fields.back().required = true;
        return *this;
    }

    /// A required field of a base class that this class does not use, so need not be set.
    TypeBuilder& optional(std::string name) {
        m_info.optionalFields.push_back(std::move(name));
        return *this;
    }

    /// A value read and written through functions (engine components: a label's text, ...).
    /// `get(const T&) -> V`; `set(T&, V)`.
    template <typename Get, typename Set>
    TypeBuilder& property(std::string name, Get get, Set set) {
        using V = std::decay_t<decltype(get(std::declval<const T&>()))>;
        m_info.fields.push_back({std::move(name),
                                 [set](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                     V v{};
                                     FieldTraits<V>::read(j, v, ctx);
                                     set(static_cast<T&>(c), std::move(v));
                                 },
                                 [get](const Component& c, DumpContext& ctx, nlohmann::json& out) {
                                     FieldTraits<V>::write(get(static_cast<const T&>(c)), ctx, out);
                                 },
                                 {},
                                 false,
                                 {},
                                 {},
                                 {}});
        detail::describeEditorType<V>(m_info.fields.back());
        if constexpr (detail::canBeEmpty<V>)
            m_info.fields.back().isEmpty = [get](const Component& c) {
                return detail::fieldEmpty(get(static_cast<const T&>(c)));
            };
        return *this;
    }

    /// A value that dumps show but scene files cannot set.
    template <typename Get>
    TypeBuilder& readOnly(std::string name, Get get) {
        using V = std::decay_t<decltype(get(std::declval<const T&>()))>;
        std::string message = "\"" + name + "\" cannot be set";
        m_info.fields.push_back(
            {std::move(name),
             [message = std::move(message)](Component&, const nlohmann::json&, LoadContext&) { throw FieldError(message); },
             [get](const Component& c, DumpContext& ctx, nlohmann::json& out) {
                 FieldTraits<V>::write(get(static_cast<const T&>(c)), ctx, out);
             },
             {},
             false,
             {},
             {},
             {}});
        return *this;
    }

    /// A method callable by name, with no argument.
    template <typename C, typename R>
    TypeBuilder& method(std::string name, R (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        m_info.methods.push_back({std::move(name), false,
                                  [fn](Component& c, const std::any&) -> Routine {
                                      if constexpr (std::is_same_v<R, Routine>) return (static_cast<T&>(c).*fn)();
                                      else {
                                          (static_cast<T&>(c).*fn)();
                                          return Routine{};
                                      }
                                  },
                                  [](const nlohmann::json&, LoadContext&) { return std::any{}; }});
        return *this;
    }

    /// A method callable by name, with one argument.
    template <typename C, typename R, typename A>
    TypeBuilder& method(std::string name, R (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        using V = std::decay_t<A>;
        m_info.methods.push_back({name, true,
                                  [fn, name](Component& c, const std::any& a) -> Routine {
                                      V v = detail::anyArgument<V>(a, name);
                                      if constexpr (std::is_same_v<R, Routine>) return (static_cast<T&>(c).*fn)(std::move(v));
                                      else {
                                          (static_cast<T&>(c).*fn)(std::move(v));
                                          return Routine{};
                                      }
                                  },
                                  [](const nlohmann::json& j, LoadContext& ctx) {
                                      V v{};
                                      FieldTraits<V>::read(j, v, ctx);
                                      return std::any(std::move(v));
                                  }});
        return *this;
    }

private:
    TypeInfo& m_info;
};

namespace detail {

template <typename V>
V anyArgument(const std::any& a, std::string_view method) {
    if (const V* v = std::any_cast<V>(&a)) return *v;
    if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V>) {
        if (const int* i = std::any_cast<int>(&a)) return static_cast<V>(*i);
        if (const float* f = std::any_cast<float>(&a)) return static_cast<V>(*f);
        if (const double* d = std::any_cast<double>(&a)) return static_cast<V>(*d);
        if (const bool* b = std::any_cast<bool>(&a)) return static_cast<V>(*b);
    }
    if (!a.has_value()) {
        if constexpr (std::is_default_constructible_v<V>) return V{};
    }
    throw InvalidCastError("argument of " + std::string(method) + ": cannot convert " + prettyTypeName(a.type()) + " to " +
                           prettyTypeName(typeid(V)));
}

template <typename T>
struct Registrar {
    explicit Registrar(const char* name) {
        TypeInfo& info = TypeRegistry::add(name, std::type_index(typeid(T)));
        info.frameHooks = T::template tumbletFrameHooks<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.factory = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> builder(info);
        T::reflectType(builder);
    }
};

}  // namespace detail
}  // namespace tumblet

/// In the class's .cpp, in the class's namespace: registers the class and opens the table's body.
#define TUMBLET_REFLECT(T)                                                 \
    static const ::tumblet::detail::Registrar<T> tumbletRegistrar_##T{#T}; \
    void T::reflectType([[maybe_unused]] ::tumblet::TypeBuilder<T>& t)
