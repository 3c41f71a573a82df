/*
 * Follows a target in constant-speed steps across the x/y plane, scaled by frame time so that the
 * pace does not depend on the frame rate.
 */
#include "game/boxdrop/CameraPmManager.h"

#include "engine/core/Time.h"
#include "engine/reflect/TypeBuilder.h"

#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(CameraPmManager) {
    t.base<Mono>();
    t.field("mubiao", &CameraPmManager::mubiao);
    t.field("speed", &CameraPmManager::speed);
    t.method("setMubiao", &CameraPmManager::setMubiao);
}

void CameraPmManager::onCreate() {
    Mono::onCreate();
    instance = Ref<CameraPmManager>(this);
}

void CameraPmManager::onUpdate() {
    Mono::onUpdate();
    Transform* target = mubiao.get();
    if (!target) return;
    const Vec3 from = transform().position();
    const Vec3 aim = target->position();
    const Vec3 to{aim.x, aim.y, from.z};
    const Vec3 d = to - from;
    const float dist = d.length();
    const float step = speed * Time::deltaTime();
    // A step long enough to arrive lands exactly on the point, and the zero test keeps the
    // division below from a zero distance. With speed 1, a 0.02 s frame and 0.5 units to go, the
    // camera covers 4% of the way.
    if (dist <= step || dist == 0) transform().setPosition(to);
    else transform().setPosition(from + d * (step / dist));
}
