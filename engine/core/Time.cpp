#include "engine/core/Time.h"

#include "engine/core/Engine.h"

#include <cmath>

namespace tumblet {

float Time::deltaTime() {
    const TimeState& t = Engine::current().time();
    return t.inFixedStep ? static_cast<float>(t.fixedDeltaTime) : t.deltaTime;
}
float Time::unscaledDeltaTime() { return Engine::current().time().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return static_cast<float>(Engine::current().time().fixedDeltaTime); }
float Time::time() { return static_cast<float>(Engine::current().time().time); }
double Time::timeAsDouble() { return Engine::current().time().time; }
float Time::unscaledTime() { return static_cast<float>(Engine::current().time().unscaledTime); }
float Time::timeScale() { return Engine::current().time().timeScale; }
void Time::setTimeScale(float scale) {
    TimeState& t = Engine::current().time();
    // A scale that is not a number, infinite or negative would stop the frame or poison the clock
    // for good: refused, the clock goes on at the scale it had.
    if (!std::isfinite(scale) || scale < 0) {
        Log::format("Time.setTimeScale({}) refused: the time scale is a finite number of 0 or more; it stays {}", scale,
                    t.timeScale);
        return;
    }
    t.timeScale = scale;
}
int Time::frameCount() { return Engine::current().time().frameCount; }

}  // namespace tumblet
