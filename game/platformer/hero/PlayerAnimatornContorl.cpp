/*
 * Passes the hero's motion to the animation controller every frame and starts the roll on request.
 * It reads the shared hero instance and resets the shared attack manager, so both must exist by
 * the time it runs.
 */
#include "game/platformer/hero/PlayerAnimatornContorl.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/net/NetworkView.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/platformer/hero/PlayerAtkManager.h"
#include "game/platformer/hero/PlayerContorl.h"

#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(PlayerAnimatornContorl) {
    t.base<Mono>();
    t.field("an", &PlayerAnimatornContorl::an);
    t.method("chongciPlay", &PlayerAnimatornContorl::chongciPlay);
    t.method("playerShouji", &PlayerAnimatornContorl::playerShouji);
}

bool PlayerAnimatornContorl::remote() const { return NetworkView::ownedByOther(gameObject()); }

void PlayerAnimatornContorl::onCreate() {
    Mono::onCreate();
    // A copy owned by another player must not replace the local driver here.
    if (!remote()) instance = Ref<PlayerAnimatornContorl>(this);
}

void PlayerAnimatornContorl::onUpdate() {
    Mono::onUpdate();
    if (remote()) return;
    PlayerContorl& hero = *PlayerContorl::instance;
    const Vec2 v = hero.rid->velocity();
    // The sign is dropped, so -3 and 3 both give 1, while 0.1 gives 0.
    an->setInteger("speed", std::fabs(v.x) > kWalkThreshold ? 1 : 0);
    an->setBool("jump", hero.isJumps);
}

void PlayerAnimatornContorl::chongciPlay() {
    PlayerAtkManager& atk = *PlayerAtkManager::instance;
    // With the step at 0, the next attack opens a new combo at 1 instead of continuing the old
    // one.
    atk.lianji = 0;
    // The roll leaves the attack states before their end event: the attack is over.
    atk.quxiaoAtk();
    an->setTrigger("fangun");
}
