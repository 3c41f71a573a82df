#pragma once
// Easing curves: how an animation's progress (0 at its start, 1 at its end) maps to the share of the
// change applied. The standard Penner equations; every curve gives exactly 0 at 0 and 1 at 1.
// Back and Elastic leave 0..1 on the way (overshoot), Bounce stays inside it.

#include "engine/reflect/FieldTraits.h"

#include <utility>

namespace tumblet {

// clang-format off
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};
// clang-format on

/// The ease an animation gets unless it asks for another.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// The eased progress at `t`; `t` is clamped to 0..1 first.
float evaluate(Ease ease, float t);

/// The curve's name as scene files write it ("OutQuad").
const char* easeName(Ease ease);

/// Scene files may name an ease ("InOutElastic") or give its number.
template <>
struct EnumNames<Ease> {
    static constexpr std::pair<const char*, Ease> values[] = {
        {"Linear", Ease::Linear},           {"InSine", Ease::InSine},
        {"OutSine", Ease::OutSine},         {"InOutSine", Ease::InOutSine},
        {"InQuad", Ease::InQuad},           {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad},     {"InCubic", Ease::InCubic},
        {"OutCubic", Ease::OutCubic},       {"InOutCubic", Ease::InOutCubic},
        {"InQuart", Ease::InQuart},         {"OutQuart", Ease::OutQuart},
        {"InOutQuart", Ease::InOutQuart},   {"InQuint", Ease::InQuint},
        {"OutQuint", Ease::OutQuint},       {"InOutQuint", Ease::InOutQuint},
        {"InExpo", Ease::InExpo},           {"OutExpo", Ease::OutExpo},
        {"InOutExpo", Ease::InOutExpo},     {"InCirc", Ease::InCirc},
        {"OutCirc", Ease::OutCirc},         {"InOutCirc", Ease::InOutCirc},
        {"InBack", Ease::InBack},           {"OutBack", Ease::OutBack},
        {"InOutBack", Ease::InOutBack},     {"InElastic", Ease::InElastic},
        {"OutElastic", Ease::OutElastic},   {"InOutElastic", Ease::InOutElastic},
        {"InBounce", Ease::InBounce},       {"OutBounce", Ease::OutBounce},
        {"InOutBounce", Ease::InOutBounce},
    };
};

}  // namespace tumblet
