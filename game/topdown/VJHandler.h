#pragma once
// VJHandler: the on-screen stick. While a finger holds it, the knob (`joystick`) follows the finger
// inside a square of travel around the stick's centre and the drag sets the per-axis outputs `x`
// and `y`; `InputDirection` (what a mover reads) is each axis of the knob's place as -1, 0 or 1,
// outside a 35-pixel dead zone. Releasing recentres the knob and zeroes `InputDirection`.
//
// The centre is the stick element's own place on screen, and the finger's offset from it is
// measured in the stick's reference pixels, so the stick works the same on every window size.

#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "game/foundation/Mono.h"

class VJHandler : public Mono, public tumblet::PointerHandler {
    TUMBLET_COMPONENT(VJHandler)

    /// The stick's base image (nothing reads it).
    tumblet::Ref<tumblet::Image> jsContainer;
    /// The knob, placed by the drag.
    tumblet::Ref<tumblet::Image> joystick;
    /// The direction a mover reads: each axis -1, 0 or 1; zero while the stick is not held.
    tumblet::Vec3 InputDirection{0, 0, 0};
    /// Two parts of a fixed centre offset in screen pixels; kept for scene files, unused: the
    /// centre is the stick element's place on screen.
    int beij = 0;
    int yaogan = 0;
    /// Per-axis outputs of the drag: -speed, speed, or the last value.
    float x = 0;
    float y = 0;
    float speed = 0.1f;

    /// The knob's travel and dead zone, in the stick's reference pixels.
    static constexpr float kEdge = 100, kCorner = 80, kDeadZone = 35;

    void onPointerDown(const tumblet::PointerEventData& e) override;
    void onDrag(const tumblet::PointerEventData& e) override;
    void onPointerUp(const tumblet::PointerEventData& e) override;

    /// A drag to `screen` (pixels): places the knob and sets x, y and InputDirection.
    void dragTo(tumblet::Vec2 screen);

protected:
    void onStart() override;
};
