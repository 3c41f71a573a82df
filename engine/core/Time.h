#pragma once
// The engine clock as behaviours see it. Frame time comes from the caller of Engine::frame (the
// window loop measures it, the headless runner and tests choose it), so every run is repeatable.

namespace tumblet {

/// The clock's state, owned by the engine.
struct TimeState {
    double time = 0;          ///< scaled seconds since the engine started
    double unscaledTime = 0;  ///< real seconds since the engine started
    float deltaTime = 0;      ///< scaled length of this frame
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double fixedDeltaTime = 0.02;
    bool inFixedStep = false;  ///< inside a physics step, deltaTime() reads the fixed step
    int frameCount = 0;        ///< frames begun so far (the first frame is 1)
    double accumulator = 0;    ///< scaled time not yet consumed by physics steps (below one step between frames)

    /// Longest real frame the clock accepts; longer frames are clamped (a debugger pause).
    static constexpr double kMaxFrame = 1.0 / 3.0;
};

/// Static view of the current engine's clock.
class Time {
public:
    /// Scaled frame time; inside a physics step, the fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static float unscaledTime();
    static double timeAsDouble();
    /// The global time scale: 0 stops scaled time and physics steps. Default 1. A scale that is not
    /// finite or is negative is refused with one log line (the scale stays as it was). However large
    /// the scale, one frame runs at most 1/3 s of scaled time in physics steps (see FixedStep).
    static float timeScale();
    static void setTimeScale(float scale);
    static int frameCount();
};

}  // namespace tumblet
