/*
 * Converts a pointer position into a knob position, the outputs x and y, and a direction of -1, 0
 * or 1 per axis. Press and drag share dragTo, while release resets the knob and InputDirection but
 * leaves x and y at their last values.
 */
#include "game/topdown/VJHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(VJHandler) {
    t.base<Mono>();
    t.field("jsContainer", &VJHandler::jsContainer);
    t.field("joystick", &VJHandler::joystick).required();
    t.field("InputDirection", &VJHandler::InputDirection);
    t.field("beij", &VJHandler::beij);
    t.field("yaogan", &VJHandler::yaogan);
    t.field("x", &VJHandler::x);
    t.field("y", &VJHandler::y);
    t.field("speed", &VJHandler::speed);
}

void VJHandler::onStart() {
    Mono::onStart();
    InputDirection = {0, 0, 0};
}

void VJHandler::onPointerDown(const PointerEventData& e) { dragTo(e.position); }
void VJHandler::onDrag(const PointerEventData& e) { dragTo(e.position); }

void VJHandler::onPointerUp(const PointerEventData&) {
    InputDirection = {0, 0, 0};
    Image& knob = *joystick;
    // The layout places the knob from its anchored position; an element without one is moved itself.
    if (auto* rect = knob.gameObject().getComponent<RectTransform>()) rect->anchoredPosition = {0, 0};
    else knob.transform().setLocalPosition({0, 0, 0});
}

namespace {
// The comparisons are strict, so a knob exactly 35 pixels out still reads 0.
float deadZoneAxis(float v, float deadZone) { return v > deadZone ? 1.0f : v < -deadZone ? -1.0f : 0.0f; }
}  // namespace

void VJHandler::dragTo(Vec2 screen) {
    // The finger's offset from the stick's centre, in the stick's own (reference) pixels.
    const Vec3 centre = transform().position();
    const Vec3 scale = transform().lossyScale();
    // Dividing by the scale turns screen pixels into reference pixels: at scale 0.5 a finger 60
    // pixels to the right gives 120. A zero scale is replaced by 1 to avoid dividing by zero.
    const float dx = (screen.x - centre.x) / (scale.x != 0 ? std::fabs(scale.x) : 1.0f);
    const float dy = (screen.y - centre.y) / (scale.y != 0 ? std::fabs(scale.y) : 1.0f);

    Vec2 knob;
    bool inside = false;
    // Corners are tested before edges because an edge test looks at one axis only and would also
    // match a corner. A finger at (120, 130) puts the knob at (80, 80) and sets both outputs; at
    // (120, 50) the knob goes to (100, 50) and only x is set, y keeping its earlier value.
    if (dx > kEdge && dy > kEdge) knob = {kCorner, kCorner}, x = speed, y = speed;
    else if (dx < -kEdge && dy > kEdge) knob = {-kCorner, kCorner}, x = -speed, y = speed;
    else if (dx > kEdge && dy < -kEdge) knob = {kCorner, -kCorner}, x = speed, y = -speed;
    else if (dx < -kEdge && dy < -kEdge) knob = {-kCorner, -kCorner}, x = -speed, y = -speed;
    else if (dx > kEdge) knob = {kEdge, dy}, x = speed;
    else if (dy > kEdge) knob = {dx, kEdge}, y = speed;
    else if (dy < -kEdge) knob = {dx, -kEdge}, y = -speed;
    else if (dx < -kEdge) knob = {-kEdge, dy}, x = -speed;
    else knob = {dx, dy}, inside = true;

    Transform& knobTransform = joystick->transform();
    knobTransform.setLocalPosition({knob.x, knob.y, 0});
    const Vec3 k = knobTransform.localPosition();
    if (inside) {
        // Inside the square only the first rule that holds changes its axis.
        if (k.x > kDeadZone) x = speed;
        else if (k.x < -kDeadZone) x = -speed;
        else if (k.y < -kDeadZone) y = -speed;
        else if (k.y > kDeadZone) y = speed;
    }
    // Both axes are judged independently here, unlike the rules above: a knob at (50, 60) sets
    // only x to speed, yet gives the direction (1, 1, 0).
    InputDirection = {deadZoneAxis(k.x, kDeadZone), deadZoneAxis(k.y, kDeadZone), 0};
}
