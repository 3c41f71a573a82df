/*
 * Applies one weapon entry as damage, bar update, hit-stop and knock-back, in that order, taking
 * the attack value from the weapon's WepenManager and the direction from the hero.
 */
#include "game/platformer/monsters/GuaiwuShouji.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/platformer/hero/PlayerAtkSceneManager.h"
#include "game/platformer/hero/PlayerContorl.h"
#include "game/platformer/hero/PlayerJibenManager.h"
#include "game/platformer/hero/WepenManager.h"

using namespace tumblet;

TUMBLET_REFLECT(GuaiwuShouji) {
    t.base<Mono>();
    t.field("guaiwu", &GuaiwuShouji::guaiwu).required();
    t.field("xuetiao", &GuaiwuShouji::xuetiao).required();
    t.field("juli", &GuaiwuShouji::juli);
}

void GuaiwuShouji::onTriggerEnter(Collider2D& other) {
    GameObject& weapon = other.gameObject();
    if (weapon.tag() != "wuqi") return;
    Ref<WepenManager> wepen(weapon.getComponent<WepenManager>());
    GuaiwuJilei& monster = *guaiwu;
    monster.life -= wepen->jibenMsg->atk;
    // With lifeMax 100, a monster at 5 that loses 10 gives -0.05, which the bar's image clamps to
    // 0.
    xuetiao->updateJIndutiao(monster.life / monster.lifeMax);
    PlayerAtkSceneManager::instance->tingdunGji(3);
    // Facing and impulse are opposite: at side 1 and juli 10 the monster turns to -x and is pushed
    // by +10.
    const float side = PlayerContorl::instance->transform().lossyScale().x;
    if (side > 0) monster.getHit(true, juli);
    else if (side < 0) monster.getHit(false, -juli);
}
