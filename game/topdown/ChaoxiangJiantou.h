#pragma once
// ChaoxiangJiantou: the arrow that shows where the top-down character is heading. It stands just
// outside the character's body in the direction it last moved (any of the eight the keys
// and the stick give, or any other), its tip pointing away from the body; before the first move it
// shows the character's facing (its x scale). It is an object of its own that follows the
// character, so the character's mirrored x scale never turns the picture around.

#include "engine/core/Math.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class Rigidbody2D;
class Transform;
}  // namespace tumblet

class ChaoxiangJiantou : public Mono {
    TUMBLET_COMPONENT(ChaoxiangJiantou)

    /// The character, and its body (whose velocity is the heading).
    tumblet::Ref<tumblet::Transform> body;
    tumblet::Ref<tumblet::Rigidbody2D> rid;
    /// From the character's centre to the arrow's centre, in world units.
    float distance = 0.42f;

    /// The heading shown (a unit vector).
    tumblet::Vec2 heading() const { return m_heading; }

    void onLateUpdate() override;

private:
    tumblet::Vec2 m_heading{1, 0};
    tumblet::Vec3 m_last{0, 0, 0};
    bool m_seen = false;
    bool m_moved = false;
};
