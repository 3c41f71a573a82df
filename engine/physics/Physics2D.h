#pragma once
// Static facade of the current engine's physics world, as behaviours call it.

#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <limits>
#include <vector>

namespace tumblet {

class Collider2D;
class PhysicsWorld;

class Physics2D {
public:
    /// See PhysicsWorld::raycast. A negative distance hits nothing: callers that mean "backwards"
    /// flip the direction themselves.
    static RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = std::numeric_limits<float>::infinity(),
                                LayerMask mask = LayerMask::all());
    static Collider2D* overlapCircle(Vec2 center, float radius, LayerMask mask = LayerMask::all());
    /// Whether any collider on a layer of `mask` overlaps the circle (overlapCircle != nullptr,
    /// without looking further than the first one found).
    static bool overlapCircleAny(Vec2 center, float radius, LayerMask mask = LayerMask::all());
    static std::vector<Collider2D*> overlapCircleAll(Vec2 center, float radius, LayerMask mask = LayerMask::all());
    static Collider2D* overlapPoint(Vec2 point, LayerMask mask = LayerMask::all());
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getIgnoreLayerCollision(int a, int b);
    static Vec2 gravity();
    static void setGravity(Vec2 gravity);
    /// Pushes transforms moved by code into the world now (queries do this themselves).
    static void syncTransforms();
    /// The current engine's physics module (made on first use).
    static PhysicsWorld& world();
};

}  // namespace tumblet
