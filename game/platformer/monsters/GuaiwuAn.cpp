/*
 * Turns attack and hit requests into animator triggers. Attack requests can arrive in every chase
 * step, so playAtk checks the monster's isAtk first; playeShouji has no such gate.
 */
#include "game/platformer/monsters/GuaiwuAn.h"

#include "engine/core/Random.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/platformer/monsters/GuaiwuJilei.h"

using namespace tumblet;

TUMBLET_REFLECT(GuaiwuAn) {
    t.base<Mono>();
    t.field("an", &GuaiwuAn::an).required();
    t.field("guaiwu", &GuaiwuAn::guaiwu).required();
    t.method("playAtk", &GuaiwuAn::playAtk);
    t.method("playeShouji", &GuaiwuAn::playeShouji);
}

void GuaiwuAn::onCreate() {
    Mono::onCreate();
    instance = Ref<GuaiwuAn>(this);
}

void GuaiwuAn::playAtk() {
    if (guaiwu->isAtk) return;
    // The draw is 0 or 1: 1 gives "atk1" and 0 gives "atk2".
    const int pick = Random::range(0, 2);
    an->setTrigger(pick == 1 ? "atk1" : "atk2");
}

void GuaiwuAn::playeShouji() { an->setTrigger("shouji"); }
