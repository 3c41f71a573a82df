/*
 * Retargets the follow camera to this zone's transform; leaving the zone does nothing, so the
 * target stays until something else replaces it.
 */
#include "game/platformer/hero/XiangjiMove.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/boxdrop/CameraPmManager.h"

using namespace tumblet;

TUMBLET_REFLECT(XiangjiMove) { t.base<Mono>(); }

void XiangjiMove::onTriggerEnter(Collider2D& other) {
    if (!other.gameObject().compareTag("Player")) return;
    CameraPmManager::instance->mubiao = Ref<Transform>(transform());
}
