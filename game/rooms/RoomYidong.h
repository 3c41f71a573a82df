#pragma once
// RoomYidong: the hero of the room maps. It walks at `speed` in the direction of the keyboard's
// axes (WASD or the arrow keys) and of the on-screen direction buttons, which call anxia on press
// and songkai on release; its body stops at the walls and passes through the open doorways. When
// it walks into the map's end room it shows `tishi`.

#include "engine/core/GameObject.h"
#include "game/foundation/Mono.h"
#include "game/rooms/RoomMeiju.h"

#include <array>

class RoomManager;

namespace tumblet {
class Rigidbody2D;
}

class RoomYidong : public Mono {
    TUMBLET_COMPONENT(RoomYidong)

    /// Walking speed, world units per second.
    float speed = 4.5f;
    /// The generator whose end room the hero is looking for; empty: no end-room notice.
    tumblet::Ref<RoomManager> manager;
    /// Shown when the hero enters the end room; empty: nothing shown.
    tumblet::Ref<tumblet::GameObject> tishi;

    /// A direction button went down (touch).
    void anxia(RoomMeiju direction);
    /// A direction button went up (touch).
    void songkai(RoomMeiju direction);
    /// Whether a direction button is held now.
    bool held(RoomMeiju direction) const { return m_touch[static_cast<std::size_t>(direction)]; }

protected:
    /// Each physics step: the body's velocity from the keys and buttons held now.
    void onFixedUpdate() override;
    /// Entering a room: the notice when it is the end room.
    void onTriggerEnter(tumblet::Collider2D& other) override;

private:
    std::array<bool, 4> m_touch{};  // indexed by RoomMeiju
};
