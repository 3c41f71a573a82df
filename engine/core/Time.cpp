#include "engine/core/Time.h"

#include "engine/core/Engine.h"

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
void Time::setTimeScale(float scale) { Engine::current().time().timeScale = scale < 0 ? 0 : scale; }
int Time::frameCount() { return Engine::current().time().frameCount; }

} // namespace tumblet
