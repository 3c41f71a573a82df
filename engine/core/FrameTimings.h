#pragma once
// How long each step of the last frame took (wall clock), for the debug overlay and benchmarks.
// Engine::frame fills it; Engine::frameTimings() reads it.

#include <chrono>

namespace tumblet {

struct FrameTimings {
    using Duration = std::chrono::duration<double, std::micro>;  ///< microseconds

    Duration sceneLoad;    ///< 1: a pending scene load, and freeing what was destroyed before
    Duration input;        ///< 2 and 3: input and the clock
    Duration start;        ///< 4: first-frame hooks
    Duration physics;      ///< 5: physics steps (their hooks, the world step, contacts)
    Duration pointer;      ///< 6: taps and UI pointer events
    Duration update;       ///< 7: per-frame hooks
    Duration routines;     ///< 8: delayed calls, timed routines, animations
    Duration draw;         ///< 9: late hooks and drawing
    Duration destruction;  ///< 10: due destructions and freeing
    Duration total;        ///< the whole frame
    int physicsSteps = 0;  ///< physics steps the frame ran
};

}  // namespace tumblet
