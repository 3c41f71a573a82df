/*
 * Turns the saved currPos into a hero position once, in onStart, so a new index takes effect at
 * the next scene load.
 */
#include "game/platformer/level/CundangGuanli.h"

#include "engine/reflect/TypeBuilder.h"

#include "game/foundation/PlayerDataManager.h"

using namespace tumblet;

TUMBLET_REFLECT(CundangGuanli) {
    t.base<Mono>();
    t.field("player", &CundangGuanli::player).required();
    t.field("cundangList", &CundangGuanli::cundangList).required();
}

void CundangGuanli::onStart() {
    Mono::onStart();
    const int i = PlayerDataManager::Instance().Data().currPos;
    // A zero-based lookup: currPos 2 picks the third entry.
    const Vec3 at = cundangList[i]->position();
    Transform& hero = *player;
    hero.setPosition({at.x, at.y, hero.position().z});
}
