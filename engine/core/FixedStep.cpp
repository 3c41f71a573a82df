/*
 * Splits a frame's scaled time into whole steps and a remainder; it keeps no state, so the caller
 * carries the accumulator.
 */
#include "engine/core/FixedStep.h"

#include <cmath>

namespace tumblet {

FixedStep FixedStep::advance(double accumulator, double scaledSeconds, double step) {
    FixedStep r;
    double add = std::isnan(scaledSeconds) || scaledSeconds < 0 ? 0.0 : scaledSeconds;
    if (add > kMaxAdvance) {
        r.dropped = add - kMaxAdvance;
        add = kMaxAdvance;
    }
    if (!std::isfinite(accumulator) || accumulator < 0) accumulator = 0;
    accumulator += add;
    if (step > 0) {
        const double whole = std::floor((accumulator + kSlack) / step);
        r.steps = static_cast<int>(whole);
        accumulator -= whole * step;
    }
    // The slack can take a step slightly early: 0.0199999 with step 0.02 gives one step and leaves
    // -0.0000001, raised to 0 here.
    r.accumulator = accumulator < 0 ? 0 : accumulator;
    return r;
}

}  // namespace tumblet
