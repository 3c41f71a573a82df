#pragma once
// A 2D body: makes its object (and the colliders on it and on its children that have no nearer
// body) move under gravity, forces and contacts. Its transform follows the body after every physics
// step; moving the transform from code moves the body before the next step or query.
//
// Every value can be set while the component is disabled: it is kept and applied when the body is
// made. Angles are degrees, angular velocities degrees per second.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/reflect/TypeRegistry.h"

#include <cstdint>
#include <optional>
#include <vector>

class b2Body;

namespace tumblet {

class Collider2D;
class PhysicsWorld;

class Rigidbody2D : public Component {
    TUMBLET_COMPONENT(Rigidbody2D)
public:
    ~Rigidbody2D() override;

    /// Default: Dynamic.
    BodyType bodyType() const { return m_type; }
    void setBodyType(BodyType type);
    /// World units per second. Default: (0, 0).
    Vec2 velocity() const;
    void setVelocity(Vec2 velocity);
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    /// Multiplies the world's gravity for this body. Default: 1.
    float gravityScale() const { return m_gravityScale; }
    void setGravityScale(float scale);
    /// Linear damping (velocity lost per second, proportionally). Default: 0.
    float drag() const { return m_drag; }
    void setDrag(float drag);
    /// Mass in kilograms, whatever the size of the shapes. Default: 1. Values <= 0 become 0.0001.
    float mass() const { return m_mass; }
    void setMass(float mass);
    /// An unsimulated body takes part in nothing: no motion, no contacts, no queries. Default: true.
    bool simulated() const { return m_simulated; }
    void setSimulated(bool simulated);
    /// Keeps the body from turning. Default: false.
    bool freezeRotation() const { return m_freezeRotation; }
    void setFreezeRotation(bool freeze);

    /// Force: acts during the next physics step. Impulse: changes the velocity at once.
    /// Dynamic bodies only; ignored while the body does not exist (disabled component).
    void addForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    /// Moves the body to `position` during the next physics step. A kinematic body travels there
    /// (so that what it passes sees it move); a dynamic body is placed there and keeps its velocity.
    void movePosition(Vec2 position);
    /// The body's position (the transform's while the body does not exist).
    Vec2 position() const;
    /// The body's angle in degrees.
    float rotation() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;

    BodyType m_type = BodyType::Dynamic;
    Vec2 m_velocity;
    float m_angularVelocity = 0;  // degrees per second
    float m_gravityScale = 1;
    float m_drag = 0;
    float m_mass = 1;
    bool m_simulated = true;
    bool m_freezeRotation = false;

    // State held by the world while the body exists.
    PhysicsWorld* m_world = nullptr;
    b2Body* m_body = nullptr;
    std::vector<Collider2D*> m_colliders;
    std::optional<Vec2> m_moveTarget;
    Vec2 m_savedVelocity;           // a kinematic body's own velocity during a move
    Vec2 m_pulledPosition;          // the pose last written to the transform
    float m_pulledAngle = 0;
    std::uint64_t m_syncedVersion = ~std::uint64_t(0);
    std::size_t m_index = 0;
};

} // namespace tumblet
