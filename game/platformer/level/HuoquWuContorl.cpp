/*
 * Destroys the pick-up's whole object when a collector touches it; no count or reward is recorded
 * here.
 */
#include "game/platformer/level/HuoquWuContorl.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(HuoquWuContorl) { t.base<Mono>(); }

void HuoquWuContorl::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    if (other.gameObject().layer() == kCollectorLayer) destroy(gameObject());
}
