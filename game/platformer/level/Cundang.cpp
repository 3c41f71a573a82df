/*
 * Links a touched checkpoint to the next scene load: the index stored here in currPos is what
 * CundangGuanli reads to place the hero.
 */
#include "game/platformer/level/Cundang.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/PlayerDataManager.h"

using namespace tumblet;

TUMBLET_REFLECT(Cundang) {
    t.base<Mono>();
    t.field("suoyin", &Cundang::suoyin);
}

void Cundang::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    if (other.gameObject().tag() != "Player") return;
    PlayerDataManager& data = PlayerDataManager::Instance();
    // currPos is set before SaveData so that the write includes the new index.
    data.Data().currPos = suoyin;
    data.SaveData();
}
