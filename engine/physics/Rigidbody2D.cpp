/*
 * Keeps a 2D body's settings in the component and passes each change to the physics side when
 * there is one. Setters store the value first, then either write the Box2D body directly, as the
 * velocities do, or notify the world. The velocity, position and angle getters prefer the live
 * body and fall back to the stored value or the transform. onEnable hands the component to the
 * current engine's world; onDisable and the destructor take it out again.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/reflect/TypeBuilder.h"

#include <box2d/box2d.h>

#include <cmath>

namespace tumblet {

// Properties are getter and setter pairs, not raw fields, so a value written through reflection
// gets the same clamping and world notification as one set from code.
TUMBLET_REFLECT(Rigidbody2D) {
    t.property(
        "bodyType", [](const Rigidbody2D& r) { return r.bodyType(); }, [](Rigidbody2D& r, BodyType v) { r.setBodyType(v); });
    t.property(
        "velocity", [](const Rigidbody2D& r) { return r.velocity(); }, [](Rigidbody2D& r, Vec2 v) { r.setVelocity(v); });
    t.property(
        "angularVelocity", [](const Rigidbody2D& r) { return r.angularVelocity(); },
        [](Rigidbody2D& r, float v) { r.setAngularVelocity(v); });
    t.property(
        "gravityScale", [](const Rigidbody2D& r) { return r.gravityScale(); },
        [](Rigidbody2D& r, float v) { r.setGravityScale(v); });
    t.property(
        "drag", [](const Rigidbody2D& r) { return r.drag(); }, [](Rigidbody2D& r, float v) { r.setDrag(v); });
    t.property(
        "mass", [](const Rigidbody2D& r) { return r.mass(); }, [](Rigidbody2D& r, float v) { r.setMass(v); });
    t.property(
        "simulated", [](const Rigidbody2D& r) { return r.simulated(); }, [](Rigidbody2D& r, bool v) { r.setSimulated(v); });
    t.property(
        "freezeRotation", [](const Rigidbody2D& r) { return r.freezeRotation(); },
        [](Rigidbody2D& r, bool v) { r.setFreezeRotation(v); });
}

Rigidbody2D::~Rigidbody2D() {
    if (m_world) m_world->removeBody(*this);
}

void Rigidbody2D::setBodyType(BodyType type) {
    if (m_type == type) return;
    m_type = type;
    // The call carries no value, so m_type must already hold the new one here.
    if (m_world) m_world->bodyTypeChanged(*this);
}

// The simulation changes the live velocity, so m_velocity may lag behind while a body exists.
Vec2 Rigidbody2D::velocity() const {
    if (!m_body) return m_velocity;
    const b2Vec2& v = m_body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::setVelocity(Vec2 velocity) {
    m_velocity = velocity;
    if (m_body) m_body->SetLinearVelocity({velocity.x, velocity.y});
}

float Rigidbody2D::angularVelocity() const { return m_body ? m_body->GetAngularVelocity() * math::kRad2Deg : m_angularVelocity; }

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
    m_angularVelocity = degreesPerSecond;
    // Box2D works in radians: 180 degrees per second is passed as about 3.1416.
    if (m_body) m_body->SetAngularVelocity(degreesPerSecond * math::kDeg2Rad);
}

void Rigidbody2D::setGravityScale(float scale) {
    m_gravityScale = scale;
    if (m_world) m_world->bodySettingsChanged(*this);
}

void Rigidbody2D::setDrag(float drag) {
    // Negative damping would speed the body up instead of slowing it.
    m_drag = drag < 0 ? 0 : drag;
    if (m_world) m_world->bodySettingsChanged(*this);
}

void Rigidbody2D::setMass(float mass) {
    // NaN and infinity also become 0.0001, so the mass stays positive and its inverse finite.
    m_mass = (mass > 0 && std::isfinite(mass)) ? mass : 0.0001f;
    if (m_world) m_world->massChanged(*this);
}

void Rigidbody2D::setSimulated(bool simulated) {
    if (m_simulated == simulated) return;
    m_simulated = simulated;
    if (m_world) m_world->bodySettingsChanged(*this);
}

void Rigidbody2D::setFreezeRotation(bool freeze) {
    if (m_freezeRotation == freeze) return;
    m_freezeRotation = freeze;
    if (m_world) m_world->bodySettingsChanged(*this);
}

void Rigidbody2D::addForce(Vec2 force, ForceMode2D mode) {
    if (!m_body || m_body->GetType() != b2_dynamicBody) return;
    // The last argument wakes a sleeping body; without it Box2D would ignore the push.
    if (mode == ForceMode2D::Impulse) m_body->ApplyLinearImpulseToCenter({force.x, force.y}, true);
    else m_body->ApplyForceToCenter({force.x, force.y}, true);
}

void Rigidbody2D::movePosition(Vec2 position) {
    // Only records the request. The optional tells "no move asked" from a move to (0, 0).
    m_moveTarget = position;
    if (m_world) m_world->moveRequested(*this);
}

Vec2 Rigidbody2D::position() const {
    if (!m_body) return transform().position().xy();
    const b2Vec2& p = m_body->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    if (m_body) return m_body->GetAngle() * math::kRad2Deg;
    // Turns the x axis by the transform's rotation and measures its angle in the xy plane: a
    // quarter turn about z gives (0, 1), so 90. This result stays within -180..180, while a Box2D
    // angle keeps counting past a full turn.
    const Vec3 x = transform().rotation() * Vec3(1, 0, 0);
    return std::atan2(x.y, x.x) * math::kRad2Deg;
}

void Rigidbody2D::onEnable() { PhysicsWorld::of(Engine::current()).addBody(*this); }

void Rigidbody2D::onDisable() {
    if (m_world) m_world->removeBody(*this);
}

}  // namespace tumblet
