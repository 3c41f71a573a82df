/*
 * Adds a small turn to the picture every frame, so its speed depends on the frame rate.
 */
#include "game/platformer/level/Baochibuxuanzhuan.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(Baochibuxuanzhuan) {
    t.base<Mono>();
    t.field("fulei", &Baochibuxuanzhuan::fulei).required();
    t.field("xuanzhuantu", &Baochibuxuanzhuan::xuanzhuantu).required();
}

void Baochibuxuanzhuan::onUpdate() {
    Mono::onUpdate();
    const Quat q = fulei->transform().localRotation();
    Transform& picture = xuanzhuantu->transform();
    // Quaternion components never exceed 1, so each angle is at most one degree per frame.
    picture.setLocalRotation(picture.localRotation() * Quat::euler(q.x, q.y, -q.x));
}
