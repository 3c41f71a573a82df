#pragma once
// MoshiMeiju: a monster's patrol mode, stored as its integer.

#include "engine/core/EnumNames.h"

enum class MoshiMeiju : int {
    zuoyou = 0,    ///< on reaching its patrol point, draw a new one and patrol on
    shangxia = 1,  ///< on reaching its patrol point, stay there
};

template <>
struct tumblet::EnumNames<MoshiMeiju> {
    static constexpr std::pair<const char*, MoshiMeiju> values[] = {{"zuoyou", MoshiMeiju::zuoyou},
                                                                    {"shangxia", MoshiMeiju::shangxia}};
};
