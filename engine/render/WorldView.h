#pragma once
// The main camera's projection for one frame, worked out once and used by every renderer.

#include "engine/core/Math.h"

#include <cmath>

namespace tumblet {

struct WorldView {
    Vec3 cameraPosition;
    Quat inverseRotation;   ///< undoes the camera's turn
    bool turned = false;    ///< the camera is turned (inverseRotation is not the identity)
    float cameraAngle = 0;  ///< the camera's turn about z, degrees
    float pixelsPerUnit = 1;
    Vec2 screenCenter;

    /// A world point in screen pixels (origin lower left).
    Vec2 toScreen(Vec3 world) const {
        Vec3 d = world - cameraPosition;
        if (turned) d = inverseRotation * d;
        return {screenCenter.x + d.x * pixelsPerUnit, screenCenter.y + d.y * pixelsPerUnit};
    }
};

/// The turn about z of a rotation as the screen shows it (its x axis projected), in degrees.
inline float screenAngle(const Quat& q) {
    if (q.x == 0 && q.y == 0 && q.z == 0) return 0;
    const Vec3 ax = q * Vec3{1, 0, 0};
    return std::atan2(ax.y, ax.x) * math::kRad2Deg;
}

}  // namespace tumblet
