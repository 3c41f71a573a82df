#pragma once
// Where a text sits in its box: the nine points of a 3 x 3 grid. Scene files name them
// ("UpperLeft" ... "MiddleCenter" ... "LowerRight") or give their number 0..8.

#include "engine/reflect/FieldTraits.h"
#include "engine/render/Fonts.h"

#include <utility>

namespace tumblet {

// clang-format off
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
// clang-format on

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<const char*, TextAnchor> values[] = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
};

/// 0 (left), 0.5 or 1 (right) across; 0 (bottom), 0.5 or 1 (top) up.
inline Vec2 anchorFraction(TextAnchor a) {
    const int i = static_cast<int>(a);
    return {(i % 3) * 0.5f, 1.0f - (i / 3) * 0.5f};
}
inline LineAlign lineAlign(TextAnchor a) {
    const int col = static_cast<int>(a) % 3;
    return col == 0 ? LineAlign::Left : col == 1 ? LineAlign::Center : LineAlign::Right;
}

}  // namespace tumblet
