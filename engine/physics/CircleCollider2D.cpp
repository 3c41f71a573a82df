/*
 * Exposes a circle's radius to reflection and turns it into a scaled shape, reporting real radius
 * changes through shapeChanged().
 */
#include "engine/physics/CircleCollider2D.h"

#include "engine/reflect/TypeBuilder.h"

#include <algorithm>
#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(CircleCollider2D) {
    t.base<Collider2D>();
    t.property(
        "radius", [](const CircleCollider2D& c) { return c.radius(); }, [](CircleCollider2D& c, float v) { c.setRadius(v); });
}

void CircleCollider2D::setRadius(float radius) {
    if (m_radius == radius) return;
    m_radius = radius;
    shapeChanged();
}

ColliderShape CircleCollider2D::localShape(Vec2 absScale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Circle;
    // One radius must serve both axes: radius -0.5 at scale (2, 3) gives 1.5.
    s.radius = std::fabs(m_radius) * std::max(absScale.x, absScale.y);
    return s;
}

}  // namespace tumblet
