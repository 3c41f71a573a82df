/*
 * Shifts the object by the stick's InputDirection each frame and clamps it to bounds computed once
 * from the screen size when the component starts. On a 1280 by 720 screen the position is held to
 * 50..1230 by 50..670.
 */
#include "game/topdown/MovePlayers.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

#include <algorithm>

using namespace tumblet;

TUMBLET_REFLECT(MovePlayers) {
    t.base<Mono>();
    t.field("moveSpeed", &MovePlayers::moveSpeed);
    t.field("jsMovement", &MovePlayers::jsMovement).required();
    t.readOnly("direction", [](const MovePlayers& m) { return m.direction; });
    t.readOnly("xMin", [](const MovePlayers& m) { return m.xMin; });
    t.readOnly("xMax", [](const MovePlayers& m) { return m.xMax; });
    t.readOnly("yMin", [](const MovePlayers& m) { return m.yMin; });
    t.readOnly("yMax", [](const MovePlayers& m) { return m.yMax; });
}

void MovePlayers::onStart() {
    Mono::onStart();
    const Vec2 screen = Engine::current().screenSize();
    xMin = kMargin;
    xMax = screen.x - kMargin;
    yMin = kMargin;
    yMax = screen.y - kMargin;
}

void MovePlayers::onUpdate() {
    Mono::onUpdate();
    direction = jsMovement->InputDirection;
    // With the stick at rest the position is not touched at all, so the clamp applies only on
    // frames that move the object.
    if (direction.length() == 0) return;
    Transform& t = transform();
    const Vec3 p = t.position() + direction * moveSpeed;
    t.setPosition({std::clamp(p.x, xMin, xMax), std::clamp(p.y, yMin, yMax), 0});
}
