/*
 * Reloads the active scene by its own name, reached either through a trigger contact with an
 * object tagged "dead" or through a direct or reflected call to die.
 */
#include "game/platformer/hero/PlayerDeadManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(PlayerDeadManager) {
    t.base<Mono>();
    t.method("die", &PlayerDeadManager::die);
}

void PlayerDeadManager::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    if (other.gameObject().tag() == "dead") die();
}

void PlayerDeadManager::die() { SceneManager::loadScene(SceneManager::activeSceneName()); }
