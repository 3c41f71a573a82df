#pragma once
// ChongciMeiju: where the hero's running dash began. A dash begun on the ground ends after its
// 0.3 s; one begun in the air lasts until the hero lands. Stored as a 32-bit integer (scene files
// may also write the name).

#include "engine/reflect/FieldTraits.h"

#include <cstdint>
#include <utility>

enum class ChongciMeiju : std::int32_t {
    dishang = 0,    ///< the dash began on the ground
    tianshang = 1,  ///< the dash began in the air
};

template <>
struct tumblet::EnumNames<ChongciMeiju> {
    static constexpr std::pair<const char*, ChongciMeiju> values[] = {
        {"dishang", ChongciMeiju::dishang},
        {"tianshang", ChongciMeiju::tianshang},
    };
};
