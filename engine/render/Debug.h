#pragma once
// Debug drawing: lines and rays shown in the debug overlay (toggled with F1, or on from the start
// with the scene setting "debugOverlay": true), together with the outlines of colliders. A line of
// duration 0 shows for the frame it was asked for; longer ones for that many seconds of real time.

#include "engine/core/Math.h"

namespace tumblet {

class Debug {
public:
    static void drawLine(Vec3 start, Vec3 end, Color color = Color::white(), float duration = 0);
    /// A line from `start` to start + dir.
    static void drawRay(Vec3 start, Vec3 dir, Color color = Color::white(), float duration = 0);
};

}  // namespace tumblet
