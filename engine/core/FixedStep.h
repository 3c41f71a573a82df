#pragma once
// Fixed stepping: how many physics steps one frame runs. The frame's scaled time joins an
// accumulator and every whole step in it is taken out; the rest waits for the next frame. Catch-up
// is bounded in scaled time: one frame adds at most kMaxAdvance (1/3 s, 17 steps of 0.02 s at the
// most with what was carried), the rest is dropped, so that a huge time scale or a long stall slows
// the game down instead of stalling the frame. Time that is not a number or negative adds nothing.

namespace tumblet {

struct FixedStep {
    /// Most scaled time one frame adds to the accumulator, in seconds.
    static constexpr double kMaxAdvance = 1.0 / 3.0;
    /// Due times and step counts are compared with this slack, so that five frames of 0.02 s make
    /// 0.1 s although 0.02 summed five times is not exactly 0.1 in binary.
    static constexpr double kSlack = 1e-6;

    int steps = 0;           ///< whole steps to run now
    double accumulator = 0;  ///< scaled seconds left for later frames (below one step)
    double dropped = 0;      ///< scaled seconds of this frame that no step will ever run

    /// Adds `scaledSeconds` to `accumulator` (bounded as above) and takes out the whole steps of
    /// `step` seconds.
    static FixedStep advance(double accumulator, double scaledSeconds, double step);
};

}  // namespace tumblet
