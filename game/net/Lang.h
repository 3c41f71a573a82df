#pragma once
// Lang: puts the player into the shared online room. On creation it connects to the room service
// with its stored settings; when connected it joins or creates the room "rooms" for up to four
// players; when the room is joined it spawns the player's networked "PlayerSp" at the spawn point
// and sets the copy's local z to `z`. Each frame the label shows the current room.

#include "engine/core/Object.h"
#include "engine/net/RoomService.h"
#include "engine/ui/Text.h"

namespace tumblet::net {

class Lang : public tumblet::RoomCallbacks {
    TUMBLET_COMPONENT(Lang)
public:
    /// Spawn point; its local position is the spawn position. Must be set. Default: empty.
    tumblet::Ref<tumblet::Transform> shengcdian;
    /// Local z given to the spawned copy. Default: -10.
    float z = -10;
    /// Label showing the current room. Default: empty.
    tumblet::Ref<tumblet::Text> text;

    /// On creation: connects with the stored settings.
    void onCreate() override;
    /// Each frame: "当前房间:" and the room's description, while in a room.
    void onUpdate() override;
    /// Inherited handler, "连接成功", then joins or creates "rooms" (4 players).
    void onConnectedToMaster() override;
    /// Inherited handler, then spawns "PlayerSp" at the spawn point with local z `z`.
    void onJoinedRoom() override;
};

}  // namespace tumblet::net
