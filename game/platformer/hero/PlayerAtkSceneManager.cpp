/*
 * Slows the global time scale for hit-stops and jolts the main camera for shakes, each as a
 * routine started from a public request. A hit-stop counts itself in m_hitStops, sets the slow
 * scale, waits, then undoes both; a shake holds isZhendong while it runs. These two members let
 * later calls see what is in progress. Disabling or destroying the manager goes through
 * releaseHitStops, because a stopped routine never reaches its own clean-up lines.
 */
#include "game/platformer/hero/PlayerAtkSceneManager.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"

using namespace tumblet;

TUMBLET_REFLECT(PlayerAtkSceneManager) {
    t.base<Mono>();
    t.readOnly("isZhendong", [](const PlayerAtkSceneManager& m) { return m.isZhendong; });
    t.method("tingdunGji", &PlayerAtkSceneManager::tingdunGji);
}

namespace {

/// A uniformly random point inside the unit sphere (rejection sampling; one draw per statement).
Vec3 insideUnitSphere() {
    // A ball fills about 52% of its enclosing cube, so roughly two tries are needed on average;
    // (0.9, 0.9, 0) gives 1.62 and is drawn again.
    for (;;) {
        const float x = Random::range(-1.0f, 1.0f);
        const float y = Random::range(-1.0f, 1.0f);
        const float z = Random::range(-1.0f, 1.0f);
        if (x * x + y * y + z * z <= 1) return {x, y, z};
    }
}

}  // namespace

void PlayerAtkSceneManager::onCreate() {
    Mono::onCreate();
    instance = Ref<PlayerAtkSceneManager>(this);
}

void PlayerAtkSceneManager::onDisable() {
    Mono::onDisable();
    // Deactivation stops this behaviour's routines: a running shake or hit-stop is over.
    isZhendong = false;
    releaseHitStops();
}

void PlayerAtkSceneManager::onDestroy() {
    Mono::onDestroy();
    releaseHitStops();
}

void PlayerAtkSceneManager::releaseHitStops() {
    // A manager without a hit-stop of its own leaves the scale alone; this also makes the call
    // from onDestroy harmless after onDisable has cleared the count.
    if (m_hitStops == 0) return;
    m_hitStops = 0;
    if (Time::timeScale() == kHitStopScale) Time::setTimeScale(1);
}

void PlayerAtkSceneManager::tingdunGji(float td) { startRoutine(tingdun(td)); }

void PlayerAtkSceneManager::zhendongGji(float shijian, float qiangdu) {
    // A second shake would take an already jolted camera position as its start, so the request is
    // dropped rather than queued.
    if (isZhendong) return;
    startRoutine(zhenping(shijian, qiangdu));
}

Routine PlayerAtkSceneManager::tingdun(float dur) {
    ++m_hitStops;
    Time::setTimeScale(kHitStopScale);
    // The wait must be in real time: `dur` 6 means 0.1 s, which a scaled wait would stretch to 0.5
    // s at scale 0.2.
    co_await WaitForSecondsRealtime{dur / 60};
    if (m_hitStops > 0) --m_hitStops;
    if (Time::timeScale() == kHitStopScale) Time::setTimeScale(1);
}

// Works like tingdun, but `time` is already in seconds, not sixtieths.
Routine PlayerAtkSceneManager::longTingdun(float time) {
    ++m_hitStops;
    Time::setTimeScale(kHitStopScale);
    co_await WaitForSecondsRealtime{time};
    if (m_hitStops > 0) --m_hitStops;
    if (Time::timeScale() == kHitStopScale) Time::setTimeScale(1);
}

Routine PlayerAtkSceneManager::zhenping(float shijian, float qiangdu) {
    // The camera first: without one the routine ends here and a later shake may still start.
    Ref<Transform> camera(Ref<Camera>(Camera::main())->transform());
    isZhendong = true;
    const Vec3 start = camera->position();
    while (shijian > 0) {
        // Each jolt is measured from `start`, not from the last position, so offsets never add up
        // and stay within `qiangdu`.
        camera->setPosition(start + insideUnitSphere() * qiangdu);
        shijian -= Time::deltaTime();
        co_await NextFrame{};
    }
    isZhendong = false;
}
