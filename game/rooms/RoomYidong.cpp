#include "game/rooms/RoomYidong.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/rooms/RoomManager.h"

#include <algorithm>
#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(RoomYidong) {
    t.base<Mono>();
    t.field("speed", &RoomYidong::speed);
    t.field("manager", &RoomYidong::manager);
    t.field("tishi", &RoomYidong::tishi);
    t.method("anxia", &RoomYidong::anxia);
    t.method("songkai", &RoomYidong::songkai);
}

void RoomYidong::anxia(RoomMeiju direction) {
    const auto i = static_cast<std::size_t>(direction);
    if (i < m_touch.size()) m_touch[i] = true;
}

void RoomYidong::songkai(RoomMeiju direction) {
    const auto i = static_cast<std::size_t>(direction);
    if (i < m_touch.size()) m_touch[i] = false;
}

void RoomYidong::onFixedUpdate() {
    float x = Input::getAxisRaw("Horizontal");
    float y = Input::getAxisRaw("Vertical");
    if (held(RoomMeiju::you)) x += 1;
    if (held(RoomMeiju::zuo)) x -= 1;
    if (held(RoomMeiju::shang)) y += 1;
    if (held(RoomMeiju::xia)) y -= 1;
    x = std::clamp(x, -1.0f, 1.0f);
    y = std::clamp(y, -1.0f, 1.0f);
    // Diagonals walk at the same speed as straight lines.
    const float len = std::sqrt(x * x + y * y);
    const Vec2 v = len > 0 ? Vec2{x / len * speed, y / len * speed} : Vec2{0, 0};
    Ref<Rigidbody2D>(gameObject().getComponent<Rigidbody2D>())->setVelocity(v);
}

void RoomYidong::onTriggerEnter(Collider2D& other) {
    if (!manager || !tishi) return;
    if (&other.gameObject() == manager->endRoomObject().get()) tishi->setActive(true);
}
