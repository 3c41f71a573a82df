/*
 * Turns pad button calls into hero movement. Direction buttons only store state, which the physics
 * step reads to walk the hero, so walking goes on between button events. Jumping instead acts
 * inside the call itself, and the frame update then counts down until the next jump is accepted.
 */
#include "game/platformer/hero/AnjianManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/net/NetworkView.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/platformer/hero/PlayerContorl.h"

using namespace tumblet;

TUMBLET_REFLECT(AnjianManager) {
    t.base<Mono>();
    t.field("suzhi", &AnjianManager::suzhi);
    t.field("tran", &AnjianManager::tran).required();
    t.field("changan", &AnjianManager::changan);
    t.field("leix", &AnjianManager::leix);
    t.field("jumLi", &AnjianManager::jumLi);
    t.readOnly("preTime", [](const AnjianManager& a) { return a.preTime; });
    t.readOnly("isClick", [](const AnjianManager& a) { return a.isClick; });
    t.method("left", &AnjianManager::left);
    t.method("right", &AnjianManager::right);
    t.method("top", &AnjianManager::top);
    t.method("bottom", &AnjianManager::bottom);
    t.method("youshang", &AnjianManager::youshang);
    t.method("zuoshang", &AnjianManager::zuoshang);
    t.method("youxia", &AnjianManager::youxia);
    t.method("zuoxia", &AnjianManager::zuoxia);
    t.method("dakaiChangan", &AnjianManager::dakaiChangan);
    t.method("guanbiChangan", &AnjianManager::guanbiChangan);
    t.method("jump", &AnjianManager::jump);
}

// The newest press replaces the held direction. There is one shared flag, so releasing either of
// two pressed buttons lets go of both.
void AnjianManager::hold(const char* direction) {
    changan = true;
    leix = direction;
}

void AnjianManager::left() { hold("left"); }
void AnjianManager::right() { hold("right"); }
void AnjianManager::top() { hold("top"); }
void AnjianManager::bottom() { hold("bottom"); }
void AnjianManager::youshang() { hold("youshang"); }
void AnjianManager::zuoshang() { hold("zuoshang"); }
void AnjianManager::youxia() { hold("youxia"); }
void AnjianManager::zuoxia() { hold("zuoxia"); }

// Checks the pad's own object first, then the hero's, because the two may sit on different
// objects. An unset hero does not count as remote.
bool AnjianManager::remote() const {
    if (NetworkView::ownedByOther(gameObject())) return true;
    const PlayerContorl* hero = tran.get();
    return hero && NetworkView::ownedByOther(hero->gameObject());
}

void AnjianManager::onFixedUpdate() {
    if (!changan || leix.empty() || remote()) return;
    if (leix == "left") tran->moveL();
    else if (leix == "right") tran->moveR();
}

void AnjianManager::onUpdate() {
    Mono::onUpdate();
    if (!isClick) return;
    // The re-arm happens one update after the time runs out: with 0.2 s frames preTime goes 0.3,
    // 0.1, -0.1, and the third update unblocks and refills it.
    if (preTime > 0) {
        preTime -= Time::deltaTime();
    } else {
        isClick = false;
        preTime = 0.3f;
    }
}

void AnjianManager::jump() {
    if (isClick || remote()) return;
    tran->jumps(tran->jumpFoce);
    // Set without asking whether the hero really jumped, so a press the hero ignores blocks the
    // button as well.
    isClick = true;
}
