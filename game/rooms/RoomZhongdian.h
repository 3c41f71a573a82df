#pragma once
// RoomZhongdian: the goal of a room map, on the hero. When the hero walks into the generator's end
// room it shows `tishi`, the notice that the player has found it.

#include "engine/core/GameObject.h"
#include "game/foundation/Mono.h"

class RoomManager;

class RoomZhongdian : public Mono {
    TUMBLET_COMPONENT(RoomZhongdian)

    /// The generator whose end room the hero is looking for; empty: no notice.
    tumblet::Ref<RoomManager> manager;
    /// Shown when the hero enters the end room; empty: nothing shown.
    tumblet::Ref<tumblet::GameObject> tishi;

protected:
    /// Entering a room's trigger area: the notice when it is the end room.
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
