#include "game/platformer/level/GuanqiaChukou.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/platformer/level/CundangManager.h"

using namespace tumblet;

TUMBLET_REFLECT(GuanqiaChukou) {
    t.base<Mono>();
    t.field("suoyin", &GuanqiaChukou::suoyin);
}

void GuanqiaChukou::onTriggerEnter(Collider2D& other) {
    if (m_used || other.gameObject().tag() != "Player") return;
    m_used = true;
    PlayerDataManager& data = PlayerDataManager::Instance();
    data.Data().currPos = suoyin;
    data.SaveData();
    // Through the class-wide instance: the kept service, never a copy that has just handed over.
    CundangManager::instance->rePlay();
}
