// Bodies: one Box2D body per Rigidbody2D, made from the component's settings and its transform's
// pose, with the component's mass whatever the size of its shapes. Also the bodies' registration
// with the module.

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace tumblet {

using namespace detail;

void PhysicsWorld::Impl::applyMass(Rigidbody2D& rb) {
    b2Body* body = rb.m_body;
    if (!body || body->GetType() != b2_dynamicBody) return;
    body->ResetMassData();
    b2MassData md;
    body->GetMassData(&md);
    if (md.mass > 0) {
        md.I *= rb.m_mass / md.mass;  // inertia grows with density like mass does
    } else {
        md.center.SetZero();
        md.I = 0;
    }
    md.mass = rb.m_mass;
    body->SetMassData(&md);
}

b2BodyType PhysicsWorld::Impl::b2Type(BodyType t) {
    switch (t) {
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: return b2_staticBody;
    default: return b2_dynamicBody;
    }
}

void PhysicsWorld::Impl::makeBody(Rigidbody2D& rb) {
    b2BodyDef def;
    Vec2 p;
    float a;
    poseOf(rb.transform(), p, a);
    def.type = b2Type(rb.m_type);
    def.position = toB2(p);
    def.angle = a;
    def.linearVelocity = toB2(rb.m_velocity);
    def.angularVelocity = rb.m_angularVelocity * math::kDeg2Rad;
    def.linearDamping = rb.m_drag;
    def.gravityScale = rb.m_gravityScale;
    def.fixedRotation = rb.m_freezeRotation;
    def.enabled = rb.m_simulated;
    rb.m_body = world->CreateBody(&def);
    rb.m_travelFromSet = false;
    rb.m_pulledPosition = p;
    rb.m_pulledAngle = a;
    rb.m_syncedVersion = rb.transform().worldVersion();
    applyMass(rb);
}

void PhysicsWorld::Impl::saveMotion(Rigidbody2D& rb) {
    if (!rb.m_body) return;
    rb.m_velocity = fromB2(rb.m_body->GetLinearVelocity());
    rb.m_angularVelocity = rb.m_body->GetAngularVelocity() * math::kRad2Deg;
}

void PhysicsWorld::Impl::requestMove(Rigidbody2D& rb) {
    if (rb.m_world != &owner || rb.m_mover) return;
    rb.m_mover = true;
    movers.push_back(&rb);
}

// --- bodies come and go --------------------------------------------------------------------------

void PhysicsWorld::addBody(Rigidbody2D& rb) {
    Impl& w = *m_impl;
    if (rb.m_world) return;
    rb.m_world = this;
    rb.m_index = w.bodies.size();
    w.bodies.push_back(&rb);
    ++w.bodyTransforms[&rb.transform()];
    w.makeBody(rb);
    if (rb.m_moveTarget) w.requestMove(rb);
    // Colliders of this object and its children now move with this body, unless a nearer one holds them.
    for (Collider2D* c : rb.gameObject().getComponentsInChildren<Collider2D>()) {
        if (c->m_world != this || c->m_rigidbody == &rb || w.nearestBody(*c) != &rb) continue;
        w.detach(*c, true);
        w.attach(*c, &rb);
        c->m_syncedVersion = c->transform().worldVersion();
    }
}

void PhysicsWorld::removeBody(Rigidbody2D& rb) {
    Impl& w = *m_impl;
    if (rb.m_world != this) return;
    Impl::saveMotion(rb);
    const std::vector<Collider2D*> held = rb.m_colliders;
    for (Collider2D* c : held) w.detach(*c, true);
    w.world->DestroyBody(rb.m_body);
    rb.m_body = nullptr;
    rb.m_moveTarget.reset();
    rb.m_travelFromSet = false;
    if (rb.m_mover) {
        rb.m_mover = false;
        std::erase(w.movers, &rb);
    }
    if (auto it = w.bodyTransforms.find(&rb.transform()); it != w.bodyTransforms.end() && --it->second <= 0)
        w.bodyTransforms.erase(it);
    const std::size_t i = rb.m_index;
    w.bodies[i] = w.bodies.back();
    w.bodies[i]->m_index = i;
    w.bodies.pop_back();
    rb.m_world = nullptr;
    // Colliders that stay in the world go to the next body up, or become static. Those of an object
    // that is going away wait without a shape for their own removal.
    for (Collider2D* c : held)
        if (c->isActiveAndEnabled()) {
            w.attach(*c, w.nearestBody(*c));
            c->m_syncedVersion = c->transform().worldVersion();
        }
}

void PhysicsWorld::bodySettingsChanged(Rigidbody2D& rb) {
    b2Body* body = rb.m_body;
    if (rb.m_world != this || !body) return;
    body->SetGravityScale(rb.m_gravityScale);
    body->SetLinearDamping(rb.m_drag);
    body->SetFixedRotation(rb.m_freezeRotation);
    if (body->IsEnabled() != rb.m_simulated) body->SetEnabled(rb.m_simulated);
    body->SetAwake(true);
    Impl::applyMass(rb);
}

void PhysicsWorld::bodyTypeChanged(Rigidbody2D& rb) {
    if (rb.m_world != this || !rb.m_body) return;
    rb.m_body->SetType(Impl::b2Type(rb.m_type));
    Impl::applyMass(rb);
}

void PhysicsWorld::massChanged(Rigidbody2D& rb) {
    if (rb.m_world == this) Impl::applyMass(rb);
}

void PhysicsWorld::moveRequested(Rigidbody2D& rb) { m_impl->requestMove(rb); }

}  // namespace tumblet
