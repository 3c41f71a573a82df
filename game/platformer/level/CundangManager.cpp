/*
 * Carries one manager through scene loads. The first copy to run onCreate becomes the shared
 * instance; a later one passes on its values and goes, so rePlay then loads the newest level's
 * scene.
 */
#include "game/platformer/level/CundangManager.h"

#include "engine/core/SceneManager.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(CundangManager) {
    t.base<Mono>();
    t.field("v2", &CundangManager::v2);
    t.field("changjingName", &CundangManager::changjingName);
    t.method("getCundang", &CundangManager::getCundang);
    t.method("rePlay", &CundangManager::rePlay);
    t.method("rePlayKept", &CundangManager::rePlayKept);
}

void CundangManager::onCreate() {
    Mono::onCreate();
    if (instance && instance.get() != this) {
        instance->changjingName = changjingName;
        instance->v2 = v2;
        destroy(gameObject());
        // Without this return the departing copy would overwrite instance with itself.
        return;
    }
    instance = Ref<CundangManager>(this);
    // The root object is what gets kept, not just this component's own object.
    keepAcrossLoads(gameObject().transform().root().gameObject());
}

void CundangManager::rePlay() { SceneManager::loadScene(changjingName); }

void CundangManager::rePlayKept() { instance->rePlay(); }
