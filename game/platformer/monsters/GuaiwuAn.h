#pragma once
// GuaiwuAn: a monster's animation triggers. `playAtk` fires "atk1" or "atk2" at random unless the
// monster already attacks; `playeShouji` fires "shouji".

#include "engine/anim/Animator.h"
#include "game/foundation/Mono.h"

class GuaiwuJilei;

class GuaiwuAn : public Mono {
    TUMBLET_COMPONENT(GuaiwuAn)

    /// The controller that receives the triggers.
    tumblet::Ref<tumblet::Animator> an;
    /// The monster whose isAtk gates a new attack.
    tumblet::Ref<GuaiwuJilei> guaiwu;
    /// The last created; the monsters' chase asks their own object's GuaiwuAn instead.
    static inline tumblet::Ref<GuaiwuAn> instance;

    /// The attack request: nothing while the monster attacks, else "atk1" or "atk2" (even odds).
    void playAtk();
    void playeShouji();

protected:
    void onCreate() override;
};
