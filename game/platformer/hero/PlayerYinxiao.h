#pragma once
// PlayerYinxiao: the hero's own sounds that no animation state marks, on the hero's object (whose
// body collider meets what the hero walks into):
//
// - `shoushang` when the health of `jiben` has fallen since the last physics step; a monster that
//   stays on the hero hurts it every step, so the sound comes again only `jiange` seconds later;
// - `shiqu` when the body enters a pick-up (an object with `HuoquWuContorl`);
// - `cundian` when the body enters a checkpoint (`Cundang`) other than the one saved last: the
//   contact that makes the checkpoint save its index. Touching the saved one again, being placed in
//   its area by a reload, or the level exit writing the next level's start, is silent.
//
// Each sound is an AudioSource of its own (a reference names an object's first source); an empty
// one stays silent. The jump and the swings come from the animator's states (`DonghuaYinxiao`), a
// strike on a monster from the monster's side (`GuaiwuJibai`).

#include "engine/audio/AudioSource.h"
#include "game/foundation/Mono.h"
#include "game/platformer/hero/PlayerJibenManager.h"

class PlayerYinxiao : public Mono {
    TUMBLET_COMPONENT(PlayerYinxiao)

    /// The hero's health, watched for hurts (may be empty: no hurt sound).
    tumblet::Ref<PlayerJibenManager> jiben;
    /// Hurt, pick-up and checkpoint sounds (each may be empty).
    tumblet::Ref<tumblet::AudioSource> shoushang;
    tumblet::Ref<tumblet::AudioSource> shiqu;
    tumblet::Ref<tumblet::AudioSource> cundian;
    /// Seconds (unscaled) between two hurt sounds while the hurts go on.
    float jiange = 0.35f;

protected:
    void onStart() override;
    void onFixedUpdate() override;
    void onTriggerEnter(tumblet::Collider2D& other) override;

private:
    float m_health = 0;
    int m_checkpoint = 0;
    float m_quietUntil = 0;
};
