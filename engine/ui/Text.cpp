/*
 * Draws a label as one tinted, textured quad. The text is rasterised in pixels at the canvas's
 * scale, and the picture's size is divided by that scale to get back to local units. Alignment
 * then places it in the rectangle, and the transform gives its centre, size and angle on screen.
 */
#include "engine/ui/Text.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/WorldView.h"

#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(Text) {
    t.base<Graphic>();
    t.property(
        "text", [](const Text& x) { return x.text(); }, [](Text& x, std::string s) { x.setText(std::move(s)); });
    t.property(
        "fontSize", [](const Text& x) { return x.fontSize(); }, [](Text& x, int s) { x.setFontSize(s); });
    t.field("alignment", &Text::alignment);
    t.field("wrap", &Text::wrap);
    t.method("setText", &Text::setText);
}

void Text::draw(const UiDrawContext& ctx) {
    if (m_text.empty()) return;
    const Color c = drawColor(ctx);
    if (c.a <= 0) return;
    const Rect r = rect();
    // Rasterised at the canvas's scale only: scale animations of panels stretch the picture for
    // their few frames instead of rasterising it each frame.
    const float cs = ctx.canvasScale > 0 ? ctx.canvasScale : 1;
    TextRaster::Layout layout;
    // Font size 14 at canvas scale 1.5 gives 21 pixels; a very small scale still gives 1.
    layout.pixelSize = std::max(1, static_cast<int>(std::lround(m_fontSize * cs)));
    layout.align = lineAlign(alignment);
    // 0 when wrapping is off or the rectangle has no width.
    layout.wrapWidth = wrap && r.width > 0 ? static_cast<int>(std::lround(r.width * cs)) : 0;
    const Texture* tex = m_texture.get(ctx.backend, m_text, layout);
    if (!tex) return;
    const Vec2 box{tex->width() / cs, tex->height() / cs};
    const Vec2 f = anchorFraction(alignment);
    // The fraction shares out the spare room. With r.x -50, width 100, a box 40 wide and a
    // fraction of 1, the centre is -50 + 60 + 20 = 30, so the text ends at the right edge, 50.
    const Vec2 centre{r.x + (r.width - box.x) * f.x + box.x * 0.5f, r.y + (r.height - box.y) * f.y + box.y * 0.5f};
    const Transform& t = transform();
    const Vec3 ls = t.lossyScale();
    DrawQuad q;
    q.texture = tex;
    q.center = t.transformPoint(Vec3(centre, 0)).xy();
    q.size = {box.x * ls.x, box.y * ls.y};
    q.angleDegrees = screenAngle(t.rotation());
    q.tint = c;
    ctx.backend.drawQuad(q);
}

}  // namespace tumblet
