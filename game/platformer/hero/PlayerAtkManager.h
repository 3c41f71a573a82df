#pragma once
// PlayerAtkManager: the hero's attack input. J starts an attack (trigger "atk") and advances the
// combo step "combo" 1, 2, 3, 1, ...; the step falls back to 0 when no attack follows within
// `xiandingTime` seconds. While an attack runs (`isAtk`) the hero turns but does not walk.
//
// An attack ends when its animation calls quxiaoAtk, and also when the animation leaves the attack
// states (states whose names begin with "atk") some other way, for example when a dash's roll cuts
// it short: an attack that never ended would keep the hero from walking for good.
//
// Nothing runs on a copy of the hero that another player owns.

#include "engine/core/Object.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class Animator;
}

class PlayerAtkManager : public Mono {
    TUMBLET_COMPONENT(PlayerAtkManager)

    /// The hero's animation controller.
    tumblet::Ref<tumblet::Animator> an;
    /// An attack is running.
    bool isAtk = false;
    /// Combo window in seconds, restarted by every attack.
    float xiandingTime = 2;
    /// Seconds left in the combo window.
    float timer = 0;
    /// Attacking is allowed.
    bool isYunxuAtk = true;
    /// The live attack manager, set on creation.
    static inline tumblet::Ref<PlayerAtkManager> instance;
    /// Combo step: 0 before the first attack of a combo, then 1, 2, 3, 1, ...
    int lianji = 0;

    /// Ends the running attack (the attack animations call it).
    void quxiaoAtk();

    /// Prefix of the animation states that show an attack.
    static constexpr const char* kAttackStatePrefix = "atk";

protected:
    void onCreate() override;
    void onUpdate() override;
    void onFixedUpdate() override;

private:
    /// Clears isAtk once the animation has shown an attack state and left it again.
    void watchAttackState();
    bool remote() const;

    bool m_attackShown = false;
};
