/*
 * Drives the platform as a self-renewing timer: each yidongM call starts one tween, flips jishu to
 * select the other target, and schedules the next call.
 */
#include "game/platformer/level/PingTaiMove.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/tween/Tween.h"

using namespace tumblet;

TUMBLET_REFLECT(PingTaiMove) {
    t.base<Mono>();
    t.field("Xweizhi", &PingTaiMove::Xweizhi);
    t.field("XweizhiEnd", &PingTaiMove::XweizhiEnd);
    t.field("yundongTime", &PingTaiMove::yundongTime);
    t.readOnly("jishu", [](const PingTaiMove& p) { return p.jishu; });
    t.method("yidongM", &PingTaiMove::yidongM);
}

void PingTaiMove::onStart() {
    Mono::onStart();
    invoke("yidongM", yundongTime);
}

void PingTaiMove::yidongM() {
    if (jishu == 0) {
        tween::localMoveX(transform(), Xweizhi, yundongTime);
        jishu = 1;
    } else if (jishu == 1) {
        tween::localMoveX(transform(), XweizhiEnd, yundongTime);
        jishu = 0;
    }
    // The delay equals the tween's length, so legs follow without a rest: at 1 second each, they
    // start at 1, 2 and 3 seconds.
    invoke("yidongM", yundongTime);
}
