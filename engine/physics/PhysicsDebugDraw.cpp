// The debug overlay: the outlines of the enabled colliders as the world holds them (solid green,
// triggers yellow).

#include "engine/physics/PhysicsWorldImpl.h"

namespace tumblet {

// Turns each active collider's outline into separate line segments at z = 0 and hands them to the
// caller's callback, so nothing is drawn or stored here.
void PhysicsWorld::debugLines(const std::function<void(Vec3, Vec3, Color)>& line) {
    const Color solid{0.3f, 1.0f, 0.3f, 1}, trigger{1.0f, 0.85f, 0.2f, 1};
    for (Collider2D* c : m_engine.findObjectsOfType<Collider2D>()) {
        if (!c->isActiveAndEnabled()) continue;
        Vec2 corners[4], centre;
        float radius = 0;
        bool circle = false;
        // The circle flag picks which outputs are read: centre and radius, or the four corners.
        if (!c->worldOutline(corners, centre, radius, circle)) continue;
        const Color col = c->isTrigger() ? trigger : solid;
        if (circle) {
            constexpr int kSegments = 24;
            for (int i = 0; i < kSegments; ++i) {
                // Evaluated left to right, so i / kSegments is never an integer division; steps
                // are 15 degrees, and i = 23 ends at 360, closing the ring.
                const float a0 = 2 * math::kPi * i / kSegments, a1 = 2 * math::kPi * (i + 1) / kSegments;
                line(Vec3(centre + Vec2{std::cos(a0), std::sin(a0)} * radius, 0),
                     Vec3(centre + Vec2{std::cos(a1), std::sin(a1)} * radius, 0), col);
            }
        } else {
            // The modulo closes the loop: i = 3 joins corner 3 to corner 0.
            for (int i = 0; i < 4; ++i) line(Vec3(corners[i], 0), Vec3(corners[(i + 1) % 4], 0), col);
        }
    }
}

}  // namespace tumblet
