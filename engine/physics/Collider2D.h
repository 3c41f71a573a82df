#pragma once
// Base of the 2D collider shapes (box, circle): the part of a scene object that touches, triggers
// and is found by ray casts, overlap tests and taps. A collider is attached to the nearest enabled
// Rigidbody2D on its object or an ancestor, as one shape of that body placed by its transform
// relative to the body's; without one it is static. Re-parenting moves it to the body it now lies
// under (or makes it static) before the next step or query. Contact and tap hooks go to the
// behaviours of the collider's own object only, never to the body's.
//
// The shape follows the object's lossy world scale: sizes are multiplied by |scale|, the offset by
// the signed scale (so a negative scale mirrors it). Resizing a shape (a new size, radius, offset or
// scale) keeps its ongoing contacts: no exit and new enter is reported for them.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Reflect.h"

#include <cstdint>

class b2Fixture;

namespace tumblet {

class PhysicsWorld;
class Rigidbody2D;

/// A shape in the frame of its object, before placement on a body: a box (half extents) or a circle.
struct ColliderShape {
    enum class Kind { Box, Circle } kind = Kind::Box;
    Vec2 center;       ///< world units, in the frame of the body the shape is on
    Vec2 halfExtents;  ///< box only
    float angle = 0;   ///< box only, radians, relative to the body
    float radius = 0;  ///< circle only
    bool operator==(const ColliderShape&) const = default;
};

class Collider2D : public Component {
    TUMBLET_COMPONENT(Collider2D)
public:
    ~Collider2D() override;

    /// A trigger reports enter, stay and exit and never pushes anything. Default: false.
    bool isTrigger() const { return m_isTrigger; }
    void setIsTrigger(bool trigger);
    /// Centre of the shape in the object's local frame. Default: (0, 0).
    Vec2 offset() const { return m_offset; }
    void setOffset(Vec2 offset);
    /// Physics material. Defaults: friction 0.4, bounciness 0. Changes apply to contacts that begin later.
    float friction() const { return m_friction; }
    void setFriction(float friction);
    float bounciness() const { return m_bounciness; }
    void setBounciness(float bounciness);

    /// The body this collider moves with (the nearest enabled body on its object or an ancestor),
    /// or nullptr for a static collider. Follows re-parenting at once.
    Rigidbody2D* attachedRigidbody() const;

    /// Whether the world point lies inside the shape as it is in the world now. False while the
    /// collider is disabled or has no shape (a zero scale).
    bool overlapPoint(Vec2 point);

    /// The shape in world coordinates as the world holds it (for debug outlines): false when the
    /// collider has no shape in the world. Box corners go counter-clockwise.
    bool worldOutline(Vec2 corners[4], Vec2& circleCenter, float& circleRadius, bool& isCircle) const;

    void onEnable() override;
    void onDisable() override;

protected:
    Collider2D() = default;
    /// The shape centred at the origin of the object, scaled by `absScale` (|lossy scale|). The
    /// world moves it by the offset and turns it onto the body.
    virtual ColliderShape localShape(Vec2 absScale) const = 0;
    /// Tells the world that the shape changed (it is rebuilt before the next step or query).
    void shapeChanged();
    /// Keeps the fixture's copy of the object's layer (read by queries and contacts) up to date.
    void layerChanged() override;

private:
    friend class PhysicsWorld;

    bool m_isTrigger = false;
    Vec2 m_offset;
    float m_friction = 0.4f;
    float m_bounciness = 0;

    // State held by the world while the collider is registered.
    PhysicsWorld* m_world = nullptr;
    Rigidbody2D* m_rigidbody = nullptr;
    b2Fixture* m_fixture = nullptr;
    ColliderShape m_shape;       // the shape the fixture was made from
    std::uint32_t m_serial = 0;  // registration order; orders contact reports
    std::uint64_t m_syncedVersion = ~std::uint64_t(0);
    std::size_t m_index = 0;  // in the world's collider list
    int m_pairCount = 0;      // contact records that name this collider
    bool m_dirty = false;
    bool m_shapePending = false;  // static: its shape joins the world with the next batch
};

}  // namespace tumblet
