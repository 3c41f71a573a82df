#include "game/boxdrop/Xisa.h"

#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/boxdrop/BoxShengcheng.h"

using namespace tumblet;

TUMBLET_REFLECT(Xisa) { t.base<Mono>(); }

void Xisa::onStart() {
    Mono::onStart();
    if (SceneManager::activeSceneName() == "1000") destroy(gameObject(), Random::range(1.0f, 2.0f));
    else destroy(gameObject(), Random::range(3.0f, 5.0f));
}

void Xisa::onDestroy() {
    Mono::onDestroy();
    // When the level itself is unloaded the spawner may already be gone, and its list with it:
    // there is nothing left to remove the fragment from.
    if (BoxShengcheng* field = BoxShengcheng::instance.get()) {
        const GameObject* self = &gameObject();
        std::erase_if(field->xisa.items(), [self](const Ref<GameObject>& r) { return r.rawPointer() == self; });
    }
}
