#pragma once
// An opacity group: its alpha multiplies the opacity of every graphic on its object and below
// (nested groups multiply). With blocksRaycasts off, presses pass through its graphics.

#include "engine/core/Component.h"
#include "engine/reflect/Reflect.h"

namespace tumblet {

class CanvasGroup : public Component {
    TUMBLET_COMPONENT(CanvasGroup)

    float alpha() const { return m_alpha; }
    /// Clamped to 0..1 (NaN reads as 0).
    void setAlpha(float a) { m_alpha = a > 0 ? (a < 1 ? a : 1.0f) : 0.0f; }
    bool blocksRaycasts = true;

private:
    float m_alpha = 1;
};

}  // namespace tumblet
