#pragma once
// GuaiwuShouji: a monster's weapon-hit receiver. Each time the hero's weapon (tag "wuqi") enters
// it, the monster loses the hero's attack value, its health bar shows the new fraction, the game
// gets a hit-stop of 3 sixtieths of a second, and the monster is knocked away from the hero (by
// the sign of the hero's world x scale; none at exactly 0).

#include "game/foundation/Mono.h"
#include "game/platformer/monsters/GuaiwuJilei.h"
#include "game/platformer/monsters/XueTiaoKongzhi.h"

class GuaiwuShouji : public Mono {
    TUMBLET_COMPONENT(GuaiwuShouji)

    /// The monster that is hit, and its health bar controller.
    tumblet::Ref<GuaiwuJilei> guaiwu;
    tumblet::Ref<XueTiaoKongzhi> xuetiao;
    /// Size of the knock-back impulse.
    float juli = 10;

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
