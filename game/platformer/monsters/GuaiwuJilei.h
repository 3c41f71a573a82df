#pragma once
// GuaiwuJilei: the base of the platformer's monsters. It holds what every monster shares (life,
// attack value, movement fraction, the chase, attack and hit flags, its body and animation
// controller), releases the hit state once the hit animation has run far enough, and gives the
// hit reaction: turn towards the attacker, take a sideways impulse, play the hit animation.
//
// A monster faces by the sign of its local x scale: 3 faces +x, -3 faces -x.

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/foundation/Mono.h"
#include "game/platformer/monsters/MoshiMeiju.h"

class GuaiwuJilei : public Mono {
    TUMBLET_COMPONENT(GuaiwuJilei)

    /// Current and full life; the health bar shows life / lifeMax. Nothing floors life.
    float life = 100;
    float lifeMax = 100;
    /// Taken off the hero's health for every physics step of contact.
    float atk = 1;
    /// Movement fraction per physics step (the share of the remaining distance).
    float speed = 1;
    /// The target is inside the detection area.
    bool isZuizhong = false;
    /// An attack animation runs (set and cleared by the animation's events).
    bool isAtk = false;
    MoshiMeiju xingwei = MoshiMeiju::zuoyou;
    /// The hit state: set by getHit, cleared once the hit animation reaches 0.6 or by an event.
    bool shouji = false;
    /// The body that takes the knock-back impulse.
    tumblet::Ref<tumblet::Rigidbody2D> gangti;
    /// The monster's animation controller.
    tumblet::Ref<tumblet::Animator> an;

    /// The name of the hit state, which the trigger "shouji" leads to.
    static constexpr const char* kHitState = "shouji";
    /// The monster's scale magnitude: facing is the sign of x.
    static constexpr float kScale = 3;

    /// The hit reaction: face -x when `isLr` (+x otherwise), set the hit state, take the impulse
    /// (li, 0), fire the trigger "shouji". A hit also ends a running attack.
    void getHit(bool isLr, float li);
    /// Animation events.
    void setTrueAtk() { isAtk = true; }
    void setFlaseAtk() { isAtk = false; }
    void setTrueShouji() { shouji = true; }
    void setFlaseShouji() { shouji = false; }

    /// The normalised time of the controller's current state, as read this frame.
    float infoNormalizedTime() const { return m_infoTime; }

protected:
    void onUpdate() override;
    /// Faces +x (side >= 0) or -x at the monster's scale.
    void face(float side);

private:
    float m_infoTime = 0;
    std::string m_infoState;
};
