/*
 * Moves, fills or destroys the health bar it sits on; XueTiaoKongzhi writes the same transform and
 * fill image directly, so a position set here lasts only until that controller's next physics
 * step.
 */
#include "game/platformer/monsters/XuetiaoManager.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(XuetiaoManager) {
    t.base<Mono>();
    t.field("xuetiao", &XuetiaoManager::xuetiao).required();
    t.method("setWeizhi", &XuetiaoManager::setWeizhi);
    t.method("setJindu", &XuetiaoManager::setJindu);
    t.method("xiaohuiZiji", &XuetiaoManager::xiaohuiZiji);
}

void XuetiaoManager::setWeizhi(Vec2 pos) { transform().setLocalPosition({pos.x, pos.y, 0}); }
void XuetiaoManager::setJindu(float jindu) { xuetiao->setFillAmount(jindu); }
void XuetiaoManager::xiaohuiZiji() { destroy(gameObject()); }
