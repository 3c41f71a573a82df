/*
 * Applies contact damage to the hero on each stay callback, plays the hurt animation, refreshes
 * the bar and reloads the scene once health runs out. Damage therefore scales with contact time:
 * an attack value of 2 over 10 callbacks takes 20 health.
 */
#include "game/platformer/hero/PlayerJibenManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/platformer/hero/PlayerAnimatornContorl.h"
#include "game/platformer/monsters/GuaiwuJilei.h"

using namespace tumblet;

TUMBLET_REFLECT(PlayerJibenManager) {
    t.base<Mono>();
    t.field("xueliang", &PlayerJibenManager::xueliang);
    t.field("xueliangMax", &PlayerJibenManager::xueliangMax);
    t.field("atk", &PlayerJibenManager::atk);
    t.field("xuetiao", &PlayerJibenManager::xuetiao).required();
}

void PlayerJibenManager::onTriggerStay(Collider2D& other) {
    GameObject& monster = other.gameObject();
    if (monster.tag() != "guaiwu") return;
    xueliang -= Ref<GuaiwuJilei>(monster.getComponent<GuaiwuJilei>())->atk;
    PlayerAnimatornContorl::instance->playerShouji();
    xuetiao->updateJIndutiao(xueliang / xueliangMax);
    // Stay callbacks may continue after the load request; m_dead keeps them from requesting it
    // again.
    if (xueliang <= 0 && !m_dead) {
        m_dead = true;
        SceneManager::loadScene(SceneManager::activeSceneName());
    }
}
