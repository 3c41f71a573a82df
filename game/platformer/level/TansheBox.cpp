/*
 * Alternates between ready and recovering, with isChufa as the state. A hero's contact starts the
 * recovery, and onFixedUpdate counts timer down and restores what the contact switched off.
 */
#include "game/platformer/level/TansheBox.h"

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/platformer/hero/PlayerContorl.h"

using namespace tumblet;

TUMBLET_REFLECT(TansheBox) {
    t.base<Mono>();
    t.field("huifuTime", &TansheBox::huifuTime);
    t.readOnly("timer", [](const TansheBox& b) { return b.timer; });
    t.field("isChufa", &TansheBox::isChufa);
    t.field("tu", &TansheBox::tu).required();
    t.field("on", &TansheBox::on);
    t.field("off", &TansheBox::off);
    t.field("tanshe", &TansheBox::tanshe).required();
    t.field("chufadian", &TansheBox::chufadian).required();
    t.field("jumpF", &TansheBox::jumpF);
}

void TansheBox::onStart() {
    Mono::onStart();
    // Filled in advance because the trigger method does not set timer; the end of each recovery
    // refills it for the next.
    timer = huifuTime;
}

void TansheBox::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    if (other.gameObject().tag() != "Player" || isChufa) return;
    isChufa = true;
    tanshe->setEnabled(false);
    tu->sprite = off;
    chufadian->setActive(false);
    Ref<PlayerContorl> hero(other.gameObject().getComponent<PlayerContorl>());
    // A dashing hero keeps its velocity, yet the box is still spent and must recover.
    if (!hero->isChongci) hero->rid->setVelocity({0, jumpF});
}

void TansheBox::onFixedUpdate() {
    Mono::onFixedUpdate();
    if (!isChufa) return;
    // The step that brings timer to 0 or below still returns here; the box becomes ready in the
    // following step.
    if (timer > 0) {
        timer -= Time::deltaTime();
        return;
    }
    isChufa = false;
    timer = huifuTime;
    tu->sprite = on;
    tanshe->setEnabled(true);
    chufadian->setActive(true);
}
