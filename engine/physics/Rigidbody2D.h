#pragma once
// A 2D body: makes its object (and the colliders on it and on its children that have no nearer
// body) move under gravity, forces and contacts. Its transform follows the body after every physics
// step; moving the transform from code moves the body before the next step or query. A kinematic
// body moved through its transform (a moving platform) travels to its new place during the next
// step, so that what stands on it is carried along by friction and contacts.
//
// Every value can be set while the component is disabled: it is kept and applied when the body is
// made. Angles are degrees, angular velocities degrees per second.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/reflect/Reflect.h"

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
    /// Moves the body to `position` during the next physics step: it travels there with the
    /// velocity that reaches it in one step, so that what it meets sees it move (a dynamic body is
    /// stopped by walls, and its contacts are reported), and gets its own velocity back after the
    /// step. A dynamic body reaches the place whatever its gravity and drag, unless something stops
    /// it. A move further than a step can travel (2 units) places the body there instead. The last
    /// call before a step counts.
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
    bool m_mover = false;          // in the world's list of bodies that travel in the next step
    bool m_travelFromSet = false;  // a kinematic body moved through its transform since the last step:
    Vec2 m_travelFrom;             //   the pose the step left it in (where its travel starts)
    float m_travelFromAngle = 0;
    bool m_snapAtEnd = false;  // a kinematic body is put exactly where it was sent
    Vec2 m_travelEnd;
    float m_travelEndAngle = 0;
    Vec2 m_savedVelocity;              // the body's own velocity while it travels
    float m_savedAngularVelocity = 0;  // radians per second
    Vec2 m_pulledPosition;             // the pose last written to the transform
    float m_pulledAngle = 0;
    std::uint64_t m_syncedVersion = ~std::uint64_t(0);
    std::size_t m_index = 0;
};

}  // namespace tumblet
