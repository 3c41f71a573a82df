#pragma once
// Value types of the 2D physics: body kinds, force modes, the record of a solid contact and the
// record of a ray hit.

#include "engine/core/Math.h"
#include "engine/reflect/FieldTraits.h"

#include <utility>

namespace tumblet {

class Collider2D;
class Rigidbody2D;

/// Dynamic bodies move under forces and contacts; kinematic bodies move only by their velocity or
/// by code; static bodies never move.
enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };

template <>
struct EnumNames<BodyType> {
    static constexpr std::pair<const char*, BodyType> values[] = {
        {"Dynamic", BodyType::Dynamic}, {"Kinematic", BodyType::Kinematic}, {"Static", BodyType::Static}};
};

/// Force: applied over the next physics step (mass × acceleration). Impulse: an instant change of
/// momentum (mass × velocity change).
enum class ForceMode2D { Force = 0, Impulse = 1 };

/// A solid contact as one side sees it: `collider` is the other object's collider, `otherCollider`
/// the receiver's own, `rigidbody` the body the other collider is attached to (nullptr when it is
/// static). `normal` points from the other collider towards the receiver; `relativeVelocity` is the
/// receiver's velocity minus the other's at the moment the contact began.
struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    Vec2 point, normal, relativeVelocity;
};

/// The nearest collider a ray met. `distance` is measured from the ray's origin, `fraction` is that
/// distance over the length cast. Empty (false) when nothing was hit.
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point, normal;
    float distance = 0, fraction = 0;
    explicit operator bool() const { return collider != nullptr; }
};

}  // namespace tumblet
