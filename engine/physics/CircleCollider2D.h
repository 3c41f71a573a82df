#pragma once
// A circle collider: `radius` world units at scale 1, centred on the offset. Under a non-uniform
// scale the radius follows the larger of |scale.x| and |scale.y|.

#include "engine/physics/Collider2D.h"

namespace tumblet {

class CircleCollider2D : public Collider2D {
    TUMBLET_COMPONENT(CircleCollider2D)
public:
    /// Default: 0.5. Negative values count as their magnitude.
    float radius() const { return m_radius; }
    void setRadius(float radius);

protected:
    ColliderShape localShape(Vec2 absScale) const override;

private:
    float m_radius = 0.5f;
};

}  // namespace tumblet
