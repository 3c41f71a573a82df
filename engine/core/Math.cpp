/*
 * Builds rotations from angles, reads angles back, rotates vectors and steps values towards a
 * target. Angles go in and come out in degrees.
 */
#include "engine/core/Math.h"

namespace tumblet {

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    // Rotation about z first, then x, then y (q = qy * qx * qz).
    const float hx = xDeg * math::kDeg2Rad * 0.5f, hy = yDeg * math::kDeg2Rad * 0.5f, hz = zDeg * math::kDeg2Rad * 0.5f;
    const Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
    const Quat qy{0, std::sin(hy), 0, std::cos(hy)};
    const Quat qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Quat Quat::angleAxis(float deg, Vec3 axis) {
    const Vec3 n = axis.normalized();
    const float h = deg * math::kDeg2Rad * 0.5f;
    const float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Vec3 Quat::eulerAngles() const {
    // Inverse of euler(): R = Ry * Rx * Rz.
    const float sx = 2.0f * (w * x - y * z);
    float ex, ey, ez;
    // Near a pitch of 90 degrees either way, y and z turn about the same axis, so z is set to 0
    // and y takes the whole turn: euler(90, 50, 20) reads back as about (90, 30, 0).
    if (std::fabs(sx) >= 0.9999f) {
        ex = std::copysign(math::kPi / 2, sx);
        ey = 2.0f * std::atan2(y, w);
        ez = 0;
    } else {
        ex = std::asin(sx);
        ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    }
    auto wrap = [](float rad) {
        float d = rad * math::kRad2Deg;
        if (d < 0) d += 360.0f;
        // Adding 360 to a tiny negative angle can round to exactly 360, which this brings back to
        // 0.
        if (d >= 360.0f) d -= 360.0f;
        return d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

// Expands q * v * conjugate(q) into two cross products; this holds only for a unit quaternion.
Vec3 Quat::operator*(Vec3 v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = Vec3::cross(u, v) * 2.0f;
    return v + t * w + Vec3::cross(u, t);
}

Quat Quat::normalized() const {
    const float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return identity();
    return {x / l, y / l, z / l, w / l};
}

namespace math {
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 d = target - current;
    const float dist = d.length();
    // Returning the target itself avoids overshoot, and the second test avoids dividing by zero
    // when maxDelta is negative.
    if (dist <= maxDelta || dist < 1e-9f) return target;
    return current + d / dist * maxDelta;
}
float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
}  // namespace math

}  // namespace tumblet
