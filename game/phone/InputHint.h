#pragma once
// InputHint: a hint label that speaks of the controls the player uses. Until a key is pressed (a
// phone: the finger is the first input) it shows the text table's row `touchKey`, about the on-screen
// controls; once the last input was a key, the row of the DuoyuWenben beside it (about the keys), and
// back to the touch text when a finger or the mouse is used again. Texts follow the player's
// language like DuoyuWenben's.

#include "engine/core/Application.h"
#include "engine/core/InputState.h"
#include "game/foundation/Mono.h"

#include <string>

class InputHint : public Mono {
    TUMBLET_COMPONENT(InputHint)

    /// The row shown for touch and the mouse.
    std::string touchKey;
    /// The row shown for keys; empty: the key of the DuoyuWenben on the same object.
    std::string keyboardKey;

    /// Whether the keyboard text is the one to show after `last` input.
    static bool speaksOfKeys(tumblet::InputDevice last) { return last == tumblet::InputDevice::Keyboard; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void show();
    std::string m_shown;
    bool m_looked = false;
    bool m_keys = false;
    tumblet::SystemLanguage m_language = tumblet::SystemLanguage::Unknown;
};
