/*
 * Starts attacks, counts the combo and notices when an attack is over. A key press sets `isAtk`
 * and fires the animator; the flag then blocks further attacks until an outside quxiaoAtk call or
 * the state watcher clears it. The combo timer runs separately in the physics step.
 */
#include "game/platformer/hero/PlayerAtkManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/net/NetworkView.h"
#include "engine/reflect/TypeBuilder.h"

#include <string>

using namespace tumblet;

TUMBLET_REFLECT(PlayerAtkManager) {
    t.base<Mono>();
    t.field("an", &PlayerAtkManager::an);
    t.field("isAtk", &PlayerAtkManager::isAtk);
    t.field("xiandingTime", &PlayerAtkManager::xiandingTime);
    t.field("timer", &PlayerAtkManager::timer);
    t.field("isYunxuAtk", &PlayerAtkManager::isYunxuAtk);
    t.field("lianji", &PlayerAtkManager::lianji);
    t.method("quxiaoAtk", &PlayerAtkManager::quxiaoAtk);
}

bool PlayerAtkManager::remote() const { return NetworkView::ownedByOther(gameObject()); }

void PlayerAtkManager::onCreate() {
    Mono::onCreate();
    if (!remote()) instance = Ref<PlayerAtkManager>(this);
}

void PlayerAtkManager::quxiaoAtk() {
    isAtk = false;
    m_attackShown = false;
}

// The animator may still be in its old state just after the trigger, so leaving only counts once
// an attack state has been seen. Without m_attackShown the attack would end immediately.
void PlayerAtkManager::watchAttackState() {
    if (!isAtk) return;
    const Animator* animator = an.get();
    if (!animator) return;
    // Matches only at the start of the name: "atk2" passes, "runatk" does not.
    const bool inAttack = animator->currentStateName().rfind(kAttackStatePrefix, 0) == 0;
    if (inAttack) {
        m_attackShown = true;
    } else if (m_attackShown) {
        quxiaoAtk();
    }
}

void PlayerAtkManager::onUpdate() {
    Mono::onUpdate();
    if (remote()) return;
    watchAttackState();
}

void PlayerAtkManager::onFixedUpdate() {
    if (remote()) return;
    // Repeated ahead of the key check so that an attack that has just ended does not block a press
    // in this step.
    watchAttackState();
    // Also skips the countdown below, so the combo step and its remaining time freeze while
    // attacking is not allowed.
    if (!isYunxuAtk) return;
    if (!isAtk && Input::getKeyDown(Key::J)) {
        isAtk = true;
        m_attackShown = false;
        timer = xiandingTime;
        // From 3 the sum is 4, which wraps to 1; 0 is left to the timeout and the roll.
        lianji = lianji + 1 > 3 ? 1 : lianji + 1;
        an->setTrigger("atk");
        an->setInteger("combo", lianji);
    }
    if (timer > 0) {
        timer -= Time::deltaTime();
        if (timer <= 0) {
            lianji = 0;
            timer = 0;
        }
    }
}
