/*
 * Draws a UI picture as one quad, or as nine for a full round box whose shape on screen is not
 * square. draw() first tries drawNineSliced(), which returns false without drawing when slicing
 * does not apply, and then falls back to the single quad. Positions are worked out in local units
 * and carried to the screen by the transform, while sizes are multiplied by its scale.
 */
#include "engine/ui/Image.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/WorldView.h"

#include <algorithm>
#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(Image) {
    t.base<Graphic>();
    t.field("sprite", &Image::sprite);
    t.property(
        "fillAmount", [](const Image& i) { return i.fillAmount(); }, [](Image& i, float f) { i.setFillAmount(f); });
    t.method("setFillAmount", &Image::setFillAmount);
}

namespace {

/// A rounded box stretched to another aspect keeps round corners: its picture is cut into nine
/// parts, the corners drawn square and the edges and middle stretched.
bool drawNineSliced(const Transform& t, const Rect& r, const Texture* tex, Color c, DrawBackend& backend) {
    const Vec3 ls = t.lossyScale();
    const float sw = std::fabs(r.width * ls.x), sh = std::fabs(r.height * ls.y);
    // A zero size would lead to a division by a zero scale below, and a box within one pixel of
    // square has no distortion to correct.
    if (sw <= 0 || sh <= 0 || std::fabs(sw - sh) < 1) return false;
    // The corner is measured in screen pixels so that it stays square under uneven scale. A 200 x
    // 80 box gets 20 pixel corners, leaving a middle of 160 x 40.
    const float corner = std::min(sw, sh) * 0.25f;
    // Back to local units, since the cut positions are transformed again: 20 pixels at scale 2 are
    // 10 units.
    const float cx = corner / std::fabs(ls.x), cy = corner / std::fabs(ls.y);
    const float xs[4] = {r.x, r.x + cx, r.x + r.width - cx, r.x + r.width};
    const float ys[4] = {r.y, r.y + cy, r.y + r.height - cy, r.y + r.height};
    const float us[4] = {0, 0.25f, 0.75f, 1};
    const float vs[4] = {1, 0.75f, 0.25f, 0};  // v runs down the picture, y up the screen
    const float angle = screenAngle(t.rotation());
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            DrawQuad q;
            q.texture = tex;
            q.center = t.transformPoint({(xs[col] + xs[col + 1]) * 0.5f, (ys[row] + ys[row + 1]) * 0.5f, 0}).xy();
            q.size = {(xs[col + 1] - xs[col]) * ls.x, (ys[row + 1] - ys[row]) * ls.y};
            q.angleDegrees = angle;
            q.tint = c;
            // Rows climb from the bottom while v grows downwards, so the upper edge of a row is
            // vs[row + 1]. Row 0 spans v from 0.75 to 1, the lowest quarter of the picture.
            q.uv = {us[col], vs[row + 1], us[col + 1], vs[row]};
            backend.drawQuad(q);
        }
    return true;
}

}  // namespace

void Image::draw(const UiDrawContext& ctx) {
    const Color c = drawColor(ctx);
    if (c.a <= 0 || m_fillAmount <= 0) return;
    const Rect r = rect();
    // Slicing covers the whole rectangle, so a partly filled image takes the single quad path
    // instead.
    if (m_fillAmount >= 1 && sprite && sprite.asset()->shape == "roundbox") {
        if (const Texture* tex = sprite.asset()->texture(ctx.backend); tex && drawNineSliced(transform(), r, tex, c, ctx.backend))
            return;
    }
    const float w = r.width * m_fillAmount;
    const Transform& t = transform();
    const Vec3 ls = t.lossyScale();
    DrawQuad q;
    q.texture = sprite ? sprite.asset()->texture(ctx.backend) : nullptr;
    // The centre moves with the fill so that the left edge stays put. With r.x = -100, width 200
    // and fill 0.25, w is 50 and the centre is at -75, covering -100 to -50.
    q.center = t.transformPoint(Vec3(r.x + w * 0.5f, r.y + r.height * 0.5f, 0)).xy();
    q.size = {w * ls.x, r.height * ls.y};
    q.angleDegrees = screenAngle(t.rotation());
    q.tint = c;
    if (sprite) q.uv = sprite.asset()->uv();
    // The picture is cut in the same proportion as the quad, so a partial fill crops it instead of
    // squeezing it.
    q.uv.u1 = q.uv.u0 + (q.uv.u1 - q.uv.u0) * m_fillAmount;
    ctx.backend.drawQuad(q);
}

}  // namespace tumblet
