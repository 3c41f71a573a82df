#pragma once
// RoomMeiju: a direction of the room walk, stored as a 32-bit integer. Each value moves the spawn
// point one grid step: shang +y, xia -y, zuo -x, you +x.

#include "engine/core/EnumNames.h"

#include <cstdint>
#include <utility>

enum class RoomMeiju : std::int32_t { shang = 0, xia = 1, zuo = 2, you = 3 };

template <>
struct tumblet::EnumNames<RoomMeiju> {
    static constexpr std::pair<const char*, RoomMeiju> values[] = {
        {"shang", RoomMeiju::shang}, {"xia", RoomMeiju::xia}, {"zuo", RoomMeiju::zuo}, {"you", RoomMeiju::you}};
};
