/*
 * Turns the pointer into the ball's starting x and then into the start of play. BoxPlayer's
 * isGameOver is the switch: while it is true the pointer is read, and the release sets it to
 * false, which idles this code until something such as UiShuju's replay sets it to true again.
 */
#include "game/boxdrop/PlayerMoveManager.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "game/boxdrop/BoxPlayer.h"

using namespace tumblet;

TUMBLET_REFLECT(PlayerMoveManager) {
    t.base<Mono>();
    t.field("player", &PlayerMoveManager::player);
    t.field("showBox", &PlayerMoveManager::showBox);
    t.field("hideBox", &PlayerMoveManager::hideBox);
    t.field("zuduan", &PlayerMoveManager::zuduan);
}

void PlayerMoveManager::onCreate() {
    Mono::onCreate();
    instance = Ref<PlayerMoveManager>(this);
}

void PlayerMoveManager::onUpdate() {
    Mono::onUpdate();
    if (!BoxPlayer::instance->isGameOver) return;

    if (Input::getMouseButton(0)) {
        const Vec3 world = Ref<Camera>(Camera::main())->screenToWorldPoint(Input::mousePosition());
        Transform& ball = player->transform();
        const Vec3 p = ball.position();
        ball.setPosition({world.x, p.y, p.z});
    }
    // Earlier held frames have already placed the ball, so play starts from the last x they set.
    if (Input::getMouseButtonUp(0)) {
        hideBox->setActive(true);
        showBox->setActive(false);
        zuduan->setActive(false);
        BoxPlayer::instance->isGameOver = false;
    }
}
