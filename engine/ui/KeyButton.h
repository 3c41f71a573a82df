#pragma once
// An on-screen key: while any pointer (the mouse or a finger) holds this UI element, its key reads
// as held, exactly as if it were held on the keyboard. The first pointer to land on it is a key
// press, the last to lift a key release, with the same rules as the keyboard's (a physics step
// sees the press once). So every keyboard-driven scene can be played by touch.
//
// It is hit like a Button: it needs a RectTransform and a raycast-target Image (or Text) on its
// object or a child. Scene file:
//   {"type": "KeyButton", "key": "J"}
// While held it tints its object's graphic with "pressedColor". Disabling or destroying it while
// held releases the key.

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "engine/reflect/Reflect.h"
#include "engine/ui/PointerEvents.h"

#include <vector>

namespace tumblet {

class KeyButton : public Component, public PointerHandler {
    TUMBLET_COMPONENT(KeyButton)

    /// The key it holds ("A".."Z", "Space", "LeftShift", "Left", "Right", "Up", "Down", ...).
    Key key = Key::Space;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};

    /// Held by at least one pointer now.
    bool held() const { return !m_pointers.empty(); }

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDisable() override;

private:
    void release();
    void tint();
    std::vector<int> m_pointers;  // pointers holding it
    Key m_heldKey = Key::Space;   // the key held now (the field may change meanwhile)
};

}  // namespace tumblet
