#pragma once
// The pressed look of an on-screen control: while any pointer (the mouse or a finger) holds its
// element, it tints a graphic with "pressedColor" and draws the element at "pressedScale" of its
// size, so a thumb on a pad, a jump button, a key button or a stick sees the control answer.
// Releasing (the last pointer lifting), disabling or destroying it restores both.
//
// Scene file, beside the element's own handler (PointerBindings, KeyButton, a stick ...):
//   {"type": "PressLook", "pressedColor": "#9fd8ffff", "pressedScale": 0.92}
// "target" names the graphic to tint (default: the element's own Image or Text); "tint": false
// leaves the tint alone, for a Button or KeyButton that already tints with its own pressedColor.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

#include <vector>

namespace tumblet {

class PressLook : public Component, public PointerHandler {
    TUMBLET_COMPONENT(PressLook)

    Ref<Graphic> target;
    bool tint = true;
    Color pressedColor{0.62f, 0.85f, 1.0f, 1};
    /// The element's scale while held, relative to its scale when the press began (0.5..1.5).
    float pressedScale = 0.92f;

    bool held() const { return !m_pointers.empty(); }

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;

private:
    void show(bool pressed);
    Graphic* graphic() const;
    std::vector<int> m_pointers;
    Vec3 m_restScale{1, 1, 1};
    bool m_shown = false;
};

}  // namespace tumblet
