#include "game/platformer/hero/PlayerWeibaManager.h"

#include "engine/net/NetworkView.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(PlayerWeibaManager) {
    t.base<Mono>();
    t.field("weibaList", &PlayerWeibaManager::weibaList);
    t.field("tuoweiList", &PlayerWeibaManager::tuoweiList);
    t.method("shezhiTuowei", &PlayerWeibaManager::shezhiTuowei);
    t.method("openTuowei", &PlayerWeibaManager::openTuowei);
    t.method("guilingTuowei", &PlayerWeibaManager::guilingTuowei);
}

void PlayerWeibaManager::onCreate() {
    Mono::onCreate();
    // A copy of the hero that another player owns keeps its own trail but never becomes the live one.
    if (!NetworkView::ownedByOther(gameObject())) instance = Ref<PlayerWeibaManager>(this);
}

void PlayerWeibaManager::openTuowei() {
    for (const Ref<GameObject>& piece : tuoweiList) piece->setActive(true);
}

void PlayerWeibaManager::guilingTuowei() {
    for (const Ref<GameObject>& piece : tuoweiList) piece->setActive(false);
}
