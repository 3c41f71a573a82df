#include "game/rooms/RoomDitu.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "game/phone/CameraFit.h"
#include "game/phone/Landscape.h"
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
    t.field("hengDingbu", &RoomDitu::hengDingbu);
    t.field("hengDibu", &RoomDitu::hengDibu);
    t.field("hengZuo", &RoomDitu::hengZuo);
    t.field("hengYou", &RoomDitu::hengYou);
    t.method("qiehuan", &RoomDitu::qiehuan);
}

void RoomDitu::qiehuan() {
    Ref<Camera> camera(gameObject().getComponent<Camera>());
    const Vec2 screen = Engine::current().screenSize();
    if (!ditu) {
        m_normalSize = camera->orthographicSize();
        m_normalScreen = screen;
    } else if (CameraFit* fit = gameObject().getComponent<CameraFit>(); fit && screen != m_normalScreen) {
        fit->refit();  // the window turned while the map was shown: the size kept is for the other shape
    } else {
        camera->setOrthographicSize(m_normalSize);
    }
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
    // The box of the screen left for the map, as parts of its height and width (at least a tenth
    // of each).
    const bool sideways = LandscapeCanvas::landscape(screen) && (hengDingbu > 0 || hengDibu > 0 || hengZuo > 0 || hengYou > 0);
    const float top = std::clamp(sideways ? hengDingbu : dingbu, 0.0f, 1.0f);
    const float bottom = std::clamp(sideways ? hengDibu : dibu, 0.0f, 1.0f);
    const float left = sideways ? std::clamp(hengZuo, 0.0f, 1.0f) : 0;
    const float right = sideways ? std::clamp(hengYou, 0.0f, 1.0f) : 0;
    const float band = std::max(0.1f, 1 - top - bottom);
    const float across = std::max(0.1f, 1 - left - right);
    const float size = std::max(halfH / band, halfW / (aspect * across));
    Ref<Camera> camera(gameObject().getComponent<Camera>());
    camera->setOrthographicSize(size);
    // The layout's centre goes to the middle of the box, which lies (bottom - top) / 2 of the
    // view's height above the view's centre and (left - right) / 2 of its width right of it.
    const float z = transform().position().z;
    const float lift = (bottom - top) * size;
    const float shift = (left - right) * size * aspect;
    transform().setPosition(Vec3{(minX + maxX) / 2 - shift, (minY + maxY) / 2 - lift, z});
}
