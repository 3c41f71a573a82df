#pragma once
// PlayerAtkSceneManager: hit feedback for the whole scene. A hit-stop slows the game to a fifth of
// its speed for a moment (waiting in real time), and a screen shake jolts the main camera for a
// number of seconds (scaled time).
//
// The hit-stop shares the global time scale with everything else: at its end it restores full speed
// only if the scale is still its own 0.2 (a pause opened meanwhile stays paused), and when the
// manager goes away during a hit-stop (a scene reload) the scale is put back to 1 as well.

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/foundation/Mono.h"

class PlayerAtkSceneManager : public Mono {
    TUMBLET_COMPONENT(PlayerAtkSceneManager)

    /// The live service, set on creation.
    static inline tumblet::Ref<PlayerAtkSceneManager> instance;

    /// The time scale while a hit-stop runs.
    static constexpr float kHitStopScale = 0.2f;

    /// A hit-stop of `td` sixtieths of a second (real time).
    void tingdunGji(float td);
    /// A shake of `shijian` seconds with strength `qiangdu`, unless one is running.
    void zhendongGji(float shijian, float qiangdu);

    /// Private state, read-only for tests and dumps.
    bool getIsZhendong() const { return isZhendong; }

protected:
    void onCreate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    tumblet::Routine tingdun(float dur);
    tumblet::Routine longTingdun(float time);
    tumblet::Routine zhenping(float shijian, float qiangdu);
    /// Puts full speed back when hit-stops were cut short (their routines stop with the manager).
    void releaseHitStops();

    /// A screen shake is running.
    bool isZhendong = false;
    /// Hit-stops started and not yet finished.
    int m_hitStops = 0;
};
