#pragma once
// PingTaiMove: a moving platform that slides back and forth along its local x. It rests
// `yundongTime` seconds after its first frame, then moves to `Xweizhi`, then to `XweizhiEnd`, and
// so on, each leg taking `yundongTime` seconds (the tween library's default ease, scaled time).
// A kinematic body on the platform travels with it through the physics step, so what stands on it
// is carried.

#include "game/foundation/Mono.h"

class PingTaiMove : public Mono {
    TUMBLET_COMPONENT(PingTaiMove)

    /// The two target local x values.
    float Xweizhi = 1;
    float XweizhiEnd = 1;
    /// Seconds per leg, and between the starts of two legs.
    float yundongTime = 1;

    int jishuValue() const { return jishu; }

protected:
    void onStart() override;

private:
    /// One leg towards the next target, and the next leg scheduled.
    void yidongM();
    int jishu = 0;
};
