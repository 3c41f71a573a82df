/*
 * Carries a collider's settings into the physics world it is registered with. onEnable() registers
 * it and onDisable() takes it out again. The trigger flag, friction and bounciness go straight to
 * a live fixture, while offset and size changes pass through shapeChanged(), which leaves the
 * rebuilding to the world. Without a fixture the setters still store their value in the fields.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reflect/TypeBuilder.h"

#include <box2d/box2d.h>

#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(Collider2D) {
    t.property(
        "isTrigger", [](const Collider2D& c) { return c.isTrigger(); }, [](Collider2D& c, bool v) { c.setIsTrigger(v); });
    t.property(
        "offset", [](const Collider2D& c) { return c.offset(); }, [](Collider2D& c, Vec2 v) { c.setOffset(v); });
    t.property(
        "friction", [](const Collider2D& c) { return c.friction(); }, [](Collider2D& c, float v) { c.setFriction(v); });
    t.property(
        "bounciness", [](const Collider2D& c) { return c.bounciness(); }, [](Collider2D& c, float v) { c.setBounciness(v); });
}

Collider2D::~Collider2D() {
    // Contact records hold plain pointers to their colliders, so a collider destroyed while still
    // registered has to be forgotten.
    if (m_world) m_world->forget(*this);
}

void Collider2D::setIsTrigger(bool trigger) {
    if (m_isTrigger == trigger) return;
    m_isTrigger = trigger;
    if (m_fixture) {
        m_fixture->SetSensor(trigger);
        // Box2D does not update the contacts of sleeping bodies, so a resting body is woken to let
        // the new flag take effect.
        m_fixture->GetBody()->SetAwake(true);
    }
}

void Collider2D::setOffset(Vec2 offset) {
    if (m_offset == offset) return;
    m_offset = offset;
    shapeChanged();
}

void Collider2D::setFriction(float friction) {
    m_friction = friction;
    if (m_fixture) m_fixture->SetFriction(friction);
}

void Collider2D::setBounciness(float bounciness) {
    m_bounciness = bounciness;
    if (m_fixture) m_fixture->SetRestitution(bounciness);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // A re-parent since the last step or query may have moved it to another body.
    if (m_world) m_world->syncTransforms();
    return m_rigidbody;
}

void Collider2D::shapeChanged() {
    if (m_world) m_world->colliderChanged(*this);
}

void Collider2D::layerChanged() {
    if (m_fixture) detail::setLayerOf(m_fixture, gameObject().layer());
}

bool Collider2D::overlapPoint(Vec2 point) {
    if (!m_world) return false;
    m_world->syncTransforms();
    // The fixture is read after the sync, since pending changes may replace it.
    return m_fixture && m_fixture->TestPoint({point.x, point.y});
}

bool Collider2D::worldOutline(Vec2 corners[4], Vec2& circleCenter, float& circleRadius, bool& isCircle) const {
    // A static shape still waiting for its batch is made now. Transforms are not synced here, so
    // the outline shows what the world holds.
    if (m_shapePending && m_world) m_world->createPendingShapes();
    if (!m_fixture) return false;
    const b2Transform& xf = m_fixture->GetBody()->GetTransform();
    const b2Shape* shape = m_fixture->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
        const auto* c = static_cast<const b2CircleShape*>(shape);
        // Shape coordinates are relative to the body: centre (1, 0) on a body at (10, 0) turned by
        // 90 degrees lands at (10, 1).
        const b2Vec2 p = b2Mul(xf, c->m_p);
        isCircle = true;
        circleCenter = {p.x, p.y};
        circleRadius = c->m_radius;
        return true;
    }
    const auto* poly = static_cast<const b2PolygonShape*>(shape);
    isCircle = false;
    // The caller's array has room for four corners.
    for (int i = 0; i < 4 && i < poly->m_count; ++i) {
        const b2Vec2 p = b2Mul(xf, poly->m_vertices[i]);
        corners[i] = {p.x, p.y};
    }
    return true;
}

void Collider2D::onEnable() { PhysicsWorld::of(Engine::current()).addCollider(*this); }

void Collider2D::onDisable() {
    // Turned off by its own flag: its object hears the exits too. Deactivated or destroyed: only
    // the other side does.
    if (m_world) m_world->removeCollider(*this, !enabled());
}

}  // namespace tumblet
