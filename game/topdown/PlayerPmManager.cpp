/*
 * Splits movement between two hooks: the per-frame update samples the axes and sets the facing,
 * and the physics step moves the body from the last sample. Several physics steps within one frame
 * therefore reuse the same input.
 */
#include "game/topdown/PlayerPmManager.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(PlayerPmManager) {
    t.base<Mono>();
    t.field("moveSpeed", &PlayerPmManager::moveSpeed);
    t.field("rid", &PlayerPmManager::rid).required();
    t.field("sc", &PlayerPmManager::sc);
    t.readOnly("moveMent", [](const PlayerPmManager& p) { return p.moveMent; });
    t.method("playerMove", &PlayerPmManager::playerMove);
}

void PlayerPmManager::onUpdate() {
    Mono::onUpdate();
    moveMent = {Input::getAxisRaw("Horizontal"), Input::getAxisRaw("Vertical")};
    // Facing changes only on the frame a key goes down and then persists.
    if (Input::getKeyDown(Key::A) || Input::getKeyDown(Key::LeftAlt)) transform().setLocalScale({-sc, 1, 1});
    if (Input::getKeyDown(Key::D) || Input::getKeyDown(Key::RightAlt)) transform().setLocalScale({sc, 1, 1});
}

void PlayerPmManager::onFixedUpdate() {
    Mono::onFixedUpdate();
    playerMove();
}

// At full axis input, speed 2 and a step of 0.02 s the body moves 0.04 units per axis.
void PlayerPmManager::playerMove() { rid->movePosition(rid->position() + moveMent * (moveSpeed * Time::fixedDeltaTime())); }
