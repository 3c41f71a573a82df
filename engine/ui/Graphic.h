#pragma once
// Base of UI elements that draw (labels, images): a colour, whether presses hit it, and its
// rectangle (its RectTransform's, else 100 x 100 around its origin).

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace tumblet {

class DrawBackend;

/// What a graphic needs to draw itself in one frame.
struct UiDrawContext {
    DrawBackend& backend;
    float alpha = 1;        ///< product of the opacity groups above the graphic
    float canvasScale = 1;  ///< screen pixels per reference pixel
};

class Graphic : public Component {
    TUMBLET_COMPONENT(Graphic)

    Color color() const { return m_color; }
    void setColor(Color c) { m_color = c; }
    /// Whether presses hit this graphic (and stop at it). Default true.
    bool raycastTarget = true;

    /// The rectangle in local units.
    Rect rect() const;
    /// Whether a screen point (pixels, origin lower left) is inside the rectangle as drawn.
    bool containsScreenPoint(Vec2 screen) const;

    /// Multiplied into the colour when drawing (a button's pressed look). Default white.
    void setStateTint(Color c) { m_stateTint = c; }
    Color stateTint() const { return m_stateTint; }

    virtual void draw(const UiDrawContext& ctx) = 0;

protected:
    /// The colour to draw with: colour x state tint, opacity x the groups' alpha.
    Color drawColor(const UiDrawContext& ctx) const {
        return {m_color.r * m_stateTint.r, m_color.g * m_stateTint.g, m_color.b * m_stateTint.b,
                m_color.a * m_stateTint.a * ctx.alpha};
    }
    Color m_color = Color::white();
    Color m_stateTint = Color::white();
};

/// Whether presses hit anything at `t`: an enabled graphic with raycastTarget on it or on an active
/// object below it.
bool takesPresses(const Transform& t);

}  // namespace tumblet
