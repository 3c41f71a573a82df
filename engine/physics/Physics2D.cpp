/*
 * Forwards static calls to the physics world of the engine that is current at the time of the
 * call. No world is kept here, so gravity and ignored layer pairs belong to that engine's world
 * and do not carry over when another engine becomes current. Bounds on arguments and the syncing
 * of transforms are left to the world.
 */
#include "engine/physics/Physics2D.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace tumblet {

PhysicsWorld& Physics2D::world() { return PhysicsWorld::of(Engine::current()); }

RaycastHit2D Physics2D::raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    return world().raycast(origin, direction, distance, mask);
}

Collider2D* Physics2D::overlapCircle(Vec2 center, float radius, LayerMask mask) {
    return world().overlapCircle(center, radius, mask);
}

bool Physics2D::overlapCircleAny(Vec2 center, float radius, LayerMask mask) {
    return world().overlapCircleAny(center, radius, mask);
}

std::vector<Collider2D*> Physics2D::overlapCircleAll(Vec2 center, float radius, LayerMask mask) {
    return world().overlapCircleAll(center, radius, mask);
}

Collider2D* Physics2D::overlapPoint(Vec2 point, LayerMask mask) {
    // Gathers every hit and keeps the first, so the order of overlapPointAll() decides which of
    // several stacked colliders is returned.
    const std::vector<Collider2D*> all = world().overlapPointAll(point, mask);
    return all.empty() ? nullptr : all.front();
}

void Physics2D::ignoreLayerCollision(int a, int b, bool ignore) { world().ignoreLayerCollision(a, b, ignore); }

bool Physics2D::getIgnoreLayerCollision(int a, int b) { return world().layerCollisionIgnored(a, b); }

Vec2 Physics2D::gravity() { return world().gravity(); }

void Physics2D::setGravity(Vec2 gravity) { world().setGravity(gravity); }

void Physics2D::syncTransforms() { world().syncTransforms(); }

}  // namespace tumblet
