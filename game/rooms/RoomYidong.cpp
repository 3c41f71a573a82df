/*
 * Drives the hero's body by setting its velocity each physics step, and shows a notice when the
 * trigger it enters belongs to the generator's chosen end room.
 */
#include "game/rooms/RoomYidong.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/rooms/RoomManager.h"

#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(RoomYidong) {
    t.base<Mono>();
    t.field("speed", &RoomYidong::speed);
    t.field("manager", &RoomYidong::manager);
    t.field("tishi", &RoomYidong::tishi);
}

void RoomYidong::onFixedUpdate() {
    const float x = Input::getAxisRaw("Horizontal");
    const float y = Input::getAxisRaw("Vertical");
    // Diagonals walk at the same speed as straight lines.
    const float len = std::sqrt(x * x + y * y);
    // Both axes at 1 give a length of about 1.414, so speed 4.5 becomes about 3.18 per axis. The
    // zero case avoids dividing 0 by 0.
    const Vec2 v = len > 0 ? Vec2{x / len * speed, y / len * speed} : Vec2{0, 0};
    Ref<Rigidbody2D>(gameObject().getComponent<Rigidbody2D>())->setVelocity(v);
}

void RoomYidong::onTriggerEnter(Collider2D& other) {
    if (!manager || !tishi) return;
    // Compares object identity, so the trigger collider has to sit on the room object itself, not
    // on a child.
    if (&other.gameObject() == manager->endRoomObject().get()) tishi->setActive(true);
}
