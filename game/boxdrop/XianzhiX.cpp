/*
 * Clamps the object's world x in the late update, writing the position only when it changes.
 */
#include "game/boxdrop/XianzhiX.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

#include <algorithm>

using namespace tumblet;

TUMBLET_REFLECT(XianzhiX) {
    t.base<Mono>();
    t.field("minX", &XianzhiX::minX);
    t.field("maxX", &XianzhiX::maxX);
}

void XianzhiX::onLateUpdate() {
    const Vec3 p = transform().position();
    // std::clamp needs ordered bounds; with minX 2 and maxX 1 the upper bound becomes 2, so x is
    // held at 2.
    const float x = std::clamp(p.x, minX, std::max(minX, maxX));
    if (x != p.x) transform().setPosition({x, p.y, p.z});
}
