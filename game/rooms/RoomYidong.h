#pragma once
// RoomYidong: the hero of the room maps. It walks at `speed` in the direction of the keyboard's
// axes (WASD or the arrow keys, which the scene's on-screen pad holds by touch); its body stops at
// the walls and passes through the open doorways. When it walks into the map's end room it shows
// `tishi`.

#include "engine/core/GameObject.h"
#include "game/foundation/Mono.h"

class RoomManager;

class RoomYidong : public Mono {
    TUMBLET_COMPONENT(RoomYidong)

    /// Walking speed, world units per second.
    float speed = 4.5f;
    /// The generator whose end room the hero is looking for; empty: no end-room notice.
    tumblet::Ref<RoomManager> manager;
    /// Shown when the hero enters the end room; empty: nothing shown.
    tumblet::Ref<tumblet::GameObject> tishi;

protected:
    /// Each physics step: the body's velocity from the keys held now.
    void onFixedUpdate() override;
    /// Entering a room: the notice when it is the end room.
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
