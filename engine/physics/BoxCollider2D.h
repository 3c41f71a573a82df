#pragma once
// A rectangle collider: `size` world units at scale 1, centred on the offset, turned with its object.

#include "engine/physics/Collider2D.h"

namespace tumblet {

class BoxCollider2D : public Collider2D {
    TUMBLET_COMPONENT(BoxCollider2D)
public:
    /// Width and height at scale 1. Default: (1, 1). Negative values count as their magnitude.
    Vec2 size() const { return m_size; }
    void setSize(Vec2 size);

protected:
    ColliderShape localShape(Vec2 absScale) const override;

private:
    Vec2 m_size{1, 1};
};

}  // namespace tumblet
