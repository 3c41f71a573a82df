#pragma once
// PlayerAnimatornContorl: feeds the hero's animation controller from the character controller:
// "speed" (int) is 1 while the hero moves sideways faster than 0.15, else 0; "jump" (bool) is the
// airborne flag; the trigger "fangun" plays the dash roll. The same controller takes "atk" and
// "combo" from the attack manager.
//
// Nothing runs on a copy of the hero that another player owns.

#include "engine/core/Object.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class Animator;
}

class PlayerAnimatornContorl : public Mono {
    TUMBLET_COMPONENT(PlayerAnimatornContorl)

    /// The hero's animation controller.
    tumblet::Ref<tumblet::Animator> an;
    /// The live driver, set on creation.
    static inline tumblet::Ref<PlayerAnimatornContorl> instance;

    /// Plays the dash roll: the combo starts again and a running attack ends (the roll cuts it).
    void chongciPlay();
    /// Called each time the hero takes contact damage; does nothing.
    void playerShouji() {}

    /// Horizontal speed above which "speed" is 1.
    static constexpr float kWalkThreshold = 0.15f;

protected:
    void onCreate() override;
    void onUpdate() override;

private:
    bool remote() const;
};
