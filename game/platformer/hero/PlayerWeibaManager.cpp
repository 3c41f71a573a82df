#include "game/platformer/hero/PlayerWeibaManager.h"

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
    instance = Ref<PlayerWeibaManager>(this);
}

void PlayerWeibaManager::openTuowei() {
    for (const Ref<GameObject>& piece : tuoweiList) piece->setActive(true);
}

void PlayerWeibaManager::guilingTuowei() {
    for (const Ref<GameObject>& piece : tuoweiList) piece->setActive(false);
}
