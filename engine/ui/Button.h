#pragma once
// A button: a click (press and release over the button) calls its "onClick" bindings and
// onClick callbacks added from code, while interactable. It tints its target graphic (its own
// object's Image or Text unless "targetGraphic" names one) with pressedColor while held and with
// disabledColor while not interactable.

#include "engine/core/Component.h"
#include "engine/reflect/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

#include <vector>

namespace tumblet {

class Button : public Component, public PointerHandler {
    TUMBLET_COMPONENT(Button)

    bool interactable = true;
    std::vector<UiBinding> onClick;
    Ref<Graphic> targetGraphic;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    /// Held down by a pointer (the mouse or any finger) now.
    bool pressed() const { return !m_pointers.empty(); }
    /// Clicks the button as if by the pointer (when interactable).
    void click();

    void onPointerDown(const PointerEventData&) override;
    void onPointerUp(const PointerEventData&) override;
    void onPointerClick(const PointerEventData&) override;

    /// Sets the target graphic's tint for the current state (the UI module calls it each frame).
    void updateTint();
    void onEnable() override;
    void onDisable() override;

private:
    std::vector<int> m_pointers;  // pointers holding the button
};

}  // namespace tumblet
