#pragma once
// PlayerJibenManager: the hero's health and attack value, on the hero's hurt area. Every physics
// step that a monster's body (tag "guaiwu") stays in the area, the health loses that monster's
// attack value and the hero's health bar shows the new fraction. A hero whose health reaches 0 or
// less dies as in a death zone: the scene loads again and the checkpoint places the hero.

#include "game/foundation/Mono.h"
#include "game/platformer/monsters/XueTiaoKongzhi.h"

class PlayerJibenManager : public Mono {
    TUMBLET_COMPONENT(PlayerJibenManager)

    /// Current and full health; the bar shows xueliang / xueliangMax.
    float xueliang = 100;
    float xueliangMax = 100;
    /// The hero's attack value, dealt by its weapon.
    float atk = 10;
    /// The hero's health bar; must be set.
    tumblet::Ref<XueTiaoKongzhi> xuetiao;

protected:
    void onTriggerStay(tumblet::Collider2D& other) override;

private:
    bool m_dead = false;
};
