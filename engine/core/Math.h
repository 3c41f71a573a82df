/*
 * Plain value arithmetic: operators build new values from public fields, and only the compound
 * assignments change their operand. Vector and quaternion code assumes finite input, guarding only
 * the near-zero length in normalized(). Rotations combine through the quaternion product and are
 * undone by inverse(), which both rely on unit length. The interpolation helpers differ in whether
 * they limit t, and the layer mask packs 32 layers into one integer.
 */
#pragma once
// Small value types shared by the whole engine: vectors, the rotation quaternion and colours.
// Transforms are 3D (see docs/engine-core.md); drawing projects onto the x-y plane.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tumblet {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Does not check s: dividing by zero gives infinite or NaN components.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact comparison per component with no tolerance, so results reached by different arithmetic
    // may differ in the last bit and compare unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing distances; compare it with the squared limit, such
    // as 25 for a limit of 5.
    float sqrLength() const { return x * x + y * y; }
    Vec2 normalized() const {
        float l = length();
        // A vector too short to have a direction gives zero instead of a division by almost
        // nothing, so callers can't assume length 1. (3, 4) has length 5 and gives (0.6, 0.8).
        return l > 1e-12f ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Explicit, so that a 2D value never becomes a 3D one, with z = 0, unnoticed.
    constexpr explicit Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const {
        float l = length();
        return l > 1e-12f ? *this / l : Vec3{};
    }
    static constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters: x cross y, (1, 0, 0) and (0, 1, 0), gives (0, 0, 1), and swapping the
    // arguments flips the sign.
    static constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
    static constexpr Vec3 one() { return {1, 1, 1}; }
};

/// A unit quaternion (x, y, z, w). Euler angles are in degrees, applied z, then x, then y.
struct Quat {
    // w = 1 makes the default the identity rotation; all zeros would not be a rotation.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Compares components, not rotations: q and its negation turn things the same way but are
    // unequal.
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat identity() { return {}; }
    static Quat euler(float xDeg, float yDeg, float zDeg);
    static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
    static Quat angleAxis(float deg, Vec3 axis);
    Vec3 eulerAngles() const;

    // Not commutative: (1, 0, 0, 0) * (0, 1, 0, 0) gives (0, 0, 1, 0), the reverse order gives z =
    // -1. The result is not renormalised, so rounding errors build up over long chains of
    // products.
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vec3 operator*(Vec3 v) const;
    // The conjugate, which equals the inverse only at unit length: for (0, 0, 0, 2) the product
    // with it has w = 4, not 1.
    constexpr Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
};

/// A colour with channels in 0..1.
struct Color {
    // The default is opaque white; values outside 0..1 are stored as given.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
};

namespace math {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
inline float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
/// a + (b - a) * t with t clamped to [0, 1].
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
// Extrapolates when t leaves [0, 1]: from 10 to 20 at t = 1.5 it gives 25, where lerp stops at 20.
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    t = clamp01(t);
    return a + (b - a) * t;
}
/// Moves current towards target by at most maxDelta, never past it.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta);
float moveTowards(float current, float target, float maxDelta);
}  // namespace math

}  // namespace tumblet

namespace tumblet {
/// A set of layers (bit i = layer i), as physics queries take it.
struct LayerMask {
    std::uint32_t value = 0;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(std::uint32_t v) : value(v) {}
    // The range test must come before the shift, since shifting a 32-bit value by a negative count
    // or by 32 or more is undefined. A value of 5 contains layers 0 and 2.
    constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u); }
    static constexpr LayerMask all() { return LayerMask(0xFFFFFFFFu); }
    // Requires a layer in 0..31, as nothing checks it here; layer 3 gives the value 8.
    static constexpr LayerMask only(int layer) { return LayerMask(1u << layer); }
    constexpr bool operator==(const LayerMask&) const = default;
};
}  // namespace tumblet
