#pragma once
// BuffMeiju: the kinds of power-up a burst box may drop. Stored as a 32-bit integer (scene files may
// also write the name).

#include "engine/reflect/FieldTraits.h"

#include <cstdint>
#include <utility>

enum class BuffMeiju : std::int32_t {
    bianda = 0,          ///< the ball grows to scale 1
    bianxiao = 1,        ///< the ball shrinks to scale 0.3
    zengjiazhongli = 2,  ///< the ball's gravity scale becomes BoxPlayer::endZli
    xiangzijiajia = 3,   ///< 1 to 4 more boxes in the stock
};

template <>
struct tumblet::EnumNames<BuffMeiju> {
    static constexpr std::pair<const char*, BuffMeiju> values[] = {
        {"bianda", BuffMeiju::bianda},
        {"bianxiao", BuffMeiju::bianxiao},
        {"zengjiazhongli", BuffMeiju::zengjiazhongli},
        {"xiangzijiajia", BuffMeiju::xiangzijiajia},
    };
};

/// A power-up kind with a duration. Nothing in the game creates one; the round keeps its power-up
/// state in BoxPlayer.
struct BuffBean {
    BuffMeiju meiju = BuffMeiju::bianda;
    float buffChixu = 6;
};
