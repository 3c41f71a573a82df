#include "game/rooms/RoomDitu.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "game/rooms/RoomManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tumblet;

TUMBLET_REFLECT(RoomDitu) {
    t.base<Mono>();
    t.field("manager", &RoomDitu::manager);
    t.field("ditu", &RoomDitu::ditu);
    t.field("bianju", &RoomDitu::bianju);
    t.field("dingbu", &RoomDitu::dingbu);
    t.field("dibu", &RoomDitu::dibu);
    t.method("qiehuan", &RoomDitu::qiehuan);
}

void RoomDitu::qiehuan() {
    Ref<Camera> camera(gameObject().getComponent<Camera>());
    if (!ditu) m_normalSize = camera->orthographicSize();
    else camera->setOrthographicSize(m_normalSize);
    ditu = !ditu;
}

void RoomDitu::onUpdate() {
    Mono::onUpdate();
    if (Input::getKeyDown(Key::M)) qiehuan();
}

void RoomDitu::onLateUpdate() {
    if (!ditu) return;
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const Ref<Room>& room : manager->roomList) {
        const Vec3 p = room->transform().position();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (minX > maxX) return;  // no rooms
    const float halfW = (maxX - minX + std::fabs(manager->pianyiX)) / 2 + bianju;
    const float halfH = (maxY - minY + std::fabs(manager->pianyiY)) / 2 + bianju;
    const Vec2 screen = Engine::current().screenSize();
    const float aspect = screen.y > 0 ? screen.x / screen.y : 1;
    // The band of the screen left for the map, as a part of its height (at least a tenth).
    const float top = std::clamp(dingbu, 0.0f, 1.0f);
    const float bottom = std::clamp(dibu, 0.0f, 1.0f);
    const float band = std::max(0.1f, 1 - top - bottom);
    const float size = std::max(halfH / band, halfW / aspect);
    Ref<Camera> camera(gameObject().getComponent<Camera>());
    camera->setOrthographicSize(size);
    // The layout's centre goes to the middle of the band, which lies (bottom - top) / 2 of the
    // view's height above the view's centre.
    const float z = transform().position().z;
    const float lift = (bottom - top) * size;
    transform().setPosition(Vec3{(minX + maxX) / 2, (minY + maxY) / 2 - lift, z});
}
