#pragma once
// GuaiwuJibai: a monster that can be beaten. The monster base lets life fall below 0 with no effect
// (and keeps doing so); this behaviour, on the monster's own object, watches its life and when it
// reaches 0 or less plays a short defeat and takes the monster out of play:
//
// - the hit state and its animation, every behaviour of the monster stopped and every collider of
//   it switched off, so it neither moves, attacks, senses nor hurts anyone from that step on;
// - its health bar removed, the defeat sound, a gem left where it was struck (`diaoluo`, if set);
// - a fall and a fade of its pictures over `xiaoshiTime` seconds, then the monster is destroyed.
//
// Until then each fall of its life (a strike of the hero's weapon) plays the strike sound `jizhong`.
//
// Nothing reaches a monster through the class-wide `instance` references (each chase asks its own
// object), so another monster goes on chasing and attacking whichever of them is beaten.

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "game/foundation/Mono.h"
#include "game/platformer/monsters/GuaiwuJilei.h"
#include "game/platformer/monsters/XueTiaoKongzhi.h"

class GuaiwuJibai : public Mono {
    TUMBLET_COMPONENT(GuaiwuJibai)

    /// The monster watched; must be set.
    tumblet::Ref<GuaiwuJilei> guaiwu;
    /// Its health bar, removed at the defeat (may be empty).
    tumblet::Ref<XueTiaoKongzhi> xuetiao;
    /// The defeat sound (may be empty).
    tumblet::Ref<tumblet::AudioSource> yinxiao;
    /// The sound of a strike that lowers its life (may be empty).
    tumblet::Ref<tumblet::AudioSource> jizhong;
    /// What the monster leaves where it was beaten (a gem); empty: nothing.
    tumblet::Template diaoluo;
    /// Seconds of the fall and fade before the monster is gone.
    float xiaoshiTime = 1;
    /// Gravity scale of the fall.
    float zhongli = 2;

    /// Whether the monster has been beaten.
    bool jibai() const { return m_defeated; }

protected:
    void onStart() override;
    void onFixedUpdate() override;
    void onUpdate() override;

private:
    void defeat();

    bool m_defeated = false;
    float m_time = 0;
    float m_life = 0;
};
