/*
 * Gives the ball its power-up by two routes, tap and touch, each writing the kind into BoxPlayer
 * before calling chuliBuff, which reads it from there. BoxPlayer's own update then times the
 * effect and undoes it.
 */
#include "game/boxdrop/BuffMsg.h"

#include "engine/core/SceneManager.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/boxdrop/BoxPlayer.h"

using namespace tumblet;

TUMBLET_REFLECT(BuffMsg) {
    t.base<Mono>();
    t.field("bufLeix", &BuffMsg::bufLeix);
}

void BuffMsg::onStart() {
    Mono::onStart();
    destroy(gameObject(), kLifetime);
}

void BuffMsg::onTap() {
    BoxPlayer& ball = *BoxPlayer::instance;
    if (ball.isGetBuff) return;
    // chixu already holds 3 whenever no power-up is active.
    ball.isGetBuff = true;
    ball.buff = bufLeix;
    ball.chuliBuff();
    destroy(gameObject(), kRemoveDelay);
}

void BuffMsg::onTriggerEnter(Collider2D& other) {
    if (!other.compareTag("Player")) return;
    BoxPlayer& ball = *BoxPlayer::instance;
    ball.isGetBuff = true;
    // A touch may come while an earlier power-up has partly run down, so the clock is set here.
    ball.chixu = 3;
    ball.buff = bufLeix;
    ball.chuliBuff();
    destroy(gameObject(), kRemoveDelay);
}
