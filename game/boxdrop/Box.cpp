/*
 * Turns the ball's touch into a point, a burst at this box's transform and a delayed removal,
 * reaching the ball and the burst maker through their static instances.
 */
#include "game/boxdrop/Box.h"

#include "engine/core/SceneManager.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/boxdrop/BoxPlayer.h"
#include "game/boxdrop/ShengchengXIsa.h"

using namespace tumblet;

TUMBLET_REFLECT(Box) { t.base<Mono>(); }

void Box::onTriggerEnter(Collider2D& other) {
    if (!other.compareTag("Player")) return;
    BoxPlayer::instance->changeMsg();
    ShengchengXIsa::instance->shengc(transform());
    destroy(gameObject(), kRemoveDelay);
}
