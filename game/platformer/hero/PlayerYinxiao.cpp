/*
 * Detects hurts by comparing health between physics steps, and pick-ups and checkpoints by the
 * components found on entered triggers. onStart takes the current health and the saved checkpoint
 * index as baselines, so neither counts as a change at first.
 */
#include "game/platformer/hero/PlayerYinxiao.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/platformer/level/Cundang.h"
#include "game/platformer/level/HuoquWuContorl.h"

using namespace tumblet;

TUMBLET_REFLECT(PlayerYinxiao) {
    t.base<Mono>();
    t.field("jiben", &PlayerYinxiao::jiben);
    t.field("shoushang", &PlayerYinxiao::shoushang);
    t.field("shiqu", &PlayerYinxiao::shiqu);
    t.field("cundian", &PlayerYinxiao::cundian);
    t.field("jiange", &PlayerYinxiao::jiange);
}

void PlayerYinxiao::onStart() {
    Mono::onStart();
    if (jiben) m_health = jiben->xueliang;
    m_checkpoint = PlayerDataManager::Instance().Data().currPos;
}

void PlayerYinxiao::onFixedUpdate() {
    if (jiben) {
        const float health = jiben->xueliang;
        if (health < m_health && shoushang && Time::unscaledTime() >= m_quietUntil) {
            shoushang->play();
            // A hurt heard at 10 s mutes further ones until 10.35 s by default; unscaled time
            // keeps that gap the same during slow motion.
            m_quietUntil = Time::unscaledTime() + jiange;
        }
        // Updated even when no sound played, so a loss during the quiet time is not announced late
        // and healing raises the baseline.
        m_health = health;
    }
}

void PlayerYinxiao::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    GameObject& g = other.gameObject();
    if (shiqu && g.getComponent<HuoquWuContorl>()) shiqu->play();
    // Compared with the index heard last, not the save record, which the checkpoint may already
    // have written in this same contact.
    const Cundang* checkpoint = g.getComponent<Cundang>();
    if (checkpoint && checkpoint->isActiveAndEnabled() && checkpoint->suoyin != m_checkpoint) {
        m_checkpoint = checkpoint->suoyin;
        if (cundian) cundian->play();
    }
}
