/*
 * Follows a target with the camera and zooms in timed steps. The update moves towards whatever
 * `trgger` holds and reads the zoom keys; each key starts a routine that changes the main camera's
 * size bit by bit. Other code redirects the follow by replacing `trgger`, and huigui points it
 * back at `player`.
 */
#include "game/platformer/hero/CameraManager.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "game/foundation/GameTools.h"

#include <algorithm>

using namespace tumblet;

TUMBLET_REFLECT(CameraManager) {
    t.base<Mono>();
    t.field("trgger", &CameraManager::trgger);
    t.field("player", &CameraManager::player);
    t.field("x", &CameraManager::x);
    t.field("y", &CameraManager::y);
    t.field("speed", &CameraManager::speed);
    t.field("suofangsudu", &CameraManager::suofangsudu);
    t.field("juli", &CameraManager::juli);
    t.field("minSize", &CameraManager::minSize);
    t.field("maxSize", &CameraManager::maxSize);
    t.method("setTrigger", &CameraManager::setTrigger);
    t.method("huigui", &CameraManager::huigui);
    t.method("fangda", &CameraManager::fangda);
    t.method("suoxiao", &CameraManager::suoxiao);
}

void CameraManager::onCreate() {
    Mono::onCreate();
    // The camera manager created last becomes the shared one.
    instance = Ref<CameraManager>(this);
}

void CameraManager::setTrigger(Ref<Transform> ts) { trgger = std::move(ts); }

// With no `player` set this empties the target, which stops both the follow and the zoom keys.
void CameraManager::huigui() { trgger = player; }

void CameraManager::onUpdate() {
    Mono::onUpdate();
    Transform* target = trgger.get();
    if (!target) return;
    const Vec3 aim = target->position();
    GameTools::instances().moveTigger2(gameObject(), {aim.x + x, aim.y + y, 0}, speed, transform().localPosition().z);
    if (Input::getKeyDown(Key::V)) fangda();
    if (Input::getKeyDown(Key::X)) suoxiao();
}

// Every call starts its own routine, so a second press during the first adds its ten steps to the
// ones still running, and opposite zooms work against each other.
void CameraManager::fangda() { startRoutine(fangdaXc(suofangsudu)); }

void CameraManager::suoxiao() { startRoutine(suoxiaoXc(suofangsudu)); }

void CameraManager::zoomBy(float delta) const {
    Camera& camera = *Ref<Camera>(Camera::main());
    const float size = camera.orthographicSize() + delta;
    // With the default bounds, size 1 and delta -1 give 0, which is raised to 0.5. If the bounds
    // were crossed, minSize would win.
    camera.setOrthographicSize(std::max(minSize, std::min(maxSize, size)));
}

Routine CameraManager::fangdaXc(float time) {
    // The first step comes at once and a wait follows each one. With the defaults, size 5 grows to
    // 15, and the last step falls about 0.27 s after the first.
    for (int i = 0; i < 10; ++i) {
        zoomBy(juli);
        co_await WaitForSeconds{time};
    }
}

Routine CameraManager::suoxiaoXc(float time) {
    for (int i = 0; i < 10; ++i) {
        zoomBy(-juli);
        co_await WaitForSeconds{time};
    }
}
