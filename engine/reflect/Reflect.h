#pragma once
// What a component class's header needs to declare its reflection table: TUMBLET_COMPONENT, which
// declares the function that fills the table (defined by TUMBLET_REFLECT in the class's .cpp, see
// engine/reflect/TypeBuilder.h) and the compile-time check of which frame hooks the class overrides.
// Kept apart from TypeBuilder so that a component header pulls in neither the field readers nor the
// JSON library.

#include "engine/core/FrameHook.h"

#include <cstdint>
#include <type_traits>

namespace tumblet {

class Behaviour;

template <typename T>
class TypeBuilder;

namespace detail {
/// Whether a hook found through a class was declared by a class below the engine's base.
template <typename C>
constexpr bool overridden(void (C::*)()) {
    return !std::is_same_v<C, Behaviour>;
}
}  // namespace detail

}  // namespace tumblet

/// Inside a component class: declares its reflection table. Leaves the access at public.
#define TUMBLET_COMPONENT(T)                                                                              \
public:                                                                                                   \
    static void reflectType(::tumblet::TypeBuilder<T>& t);                                                \
    template <typename Self>                                                                              \
    static constexpr std::uint8_t tumbletFrameHooks() {                                                   \
        if constexpr (std::is_base_of_v<::tumblet::Behaviour, Self>)                                      \
            return static_cast<std::uint8_t>(                                                             \
                (::tumblet::detail::overridden(&Self::onUpdate) ? ::tumblet::kHookUpdate : 0) |           \
                (::tumblet::detail::overridden(&Self::onFixedUpdate) ? ::tumblet::kHookFixedUpdate : 0) | \
                (::tumblet::detail::overridden(&Self::onLateUpdate) ? ::tumblet::kHookLateUpdate : 0) |   \
                (::tumblet::detail::overridden(&Self::onTap) ? ::tumblet::kHookTap : 0));                 \
        else return ::tumblet::kAllFrameHooks;                                                            \
    }
