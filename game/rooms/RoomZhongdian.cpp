/*
 * Shows the notice when the collider entered belongs to the generator's chosen end room; nothing
 * here hides it again.
 */
#include "game/rooms/RoomZhongdian.h"

#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/rooms/RoomManager.h"

using namespace tumblet;

TUMBLET_REFLECT(RoomZhongdian) {
    t.base<Mono>();
    t.field("manager", &RoomZhongdian::manager);
    t.field("tishi", &RoomZhongdian::tishi);
}

void RoomZhongdian::onTriggerEnter(Collider2D& other) {
    if (!manager || !tishi) return;
    // Compares object identity, so other copies of the same room template do not match.
    if (&other.gameObject() == manager->endRoomObject().get()) tishi->setActive(true);
}
