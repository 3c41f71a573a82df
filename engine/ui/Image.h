#pragma once
// A UI picture: a sprite (or a plain rectangle without one) stretched over the rectangle, tinted by
// its colour. fillAmount (0..1) draws only the left part, for bars that fill from the left.

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace tumblet {

class Image : public Graphic {
    TUMBLET_COMPONENT(Image)

    Sprite sprite;
    float fillAmount() const { return m_fillAmount; }
    /// Clamped to 0..1 (NaN reads as 0).
    void setFillAmount(float f) { m_fillAmount = f > 0 ? (f < 1 ? f : 1.0f) : 0.0f; }

    void draw(const UiDrawContext& ctx) override;

private:
    float m_fillAmount = 1;
};

}  // namespace tumblet
