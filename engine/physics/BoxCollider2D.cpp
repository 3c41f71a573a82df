/*
 * Exposes a box's size to reflection and turns it into a scaled shape, reporting real size changes
 * through shapeChanged().
 */
#include "engine/physics/BoxCollider2D.h"

#include "engine/reflect/TypeBuilder.h"

#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(BoxCollider2D) {
    t.base<Collider2D>();
    t.property(
        "size", [](const BoxCollider2D& c) { return c.size(); }, [](BoxCollider2D& c, Vec2 v) { c.setSize(v); });
}

void BoxCollider2D::setSize(Vec2 size) {
    if (m_size == size) return;
    m_size = size;
    shapeChanged();
}

ColliderShape BoxCollider2D::localShape(Vec2 absScale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    // Halved after taking magnitudes: size (4, -2) at scale (0.5, 3) gives (1, 3).
    s.halfExtents = {std::fabs(m_size.x) * 0.5f * absScale.x, std::fabs(m_size.y) * 0.5f * absScale.y};
    return s;
}

}  // namespace tumblet
