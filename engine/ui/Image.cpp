#include "engine/ui/Image.h"

#include "engine/core/Transform.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/WorldView.h"

namespace tumblet {

TUMBLET_REFLECT(Image) {
    t.base<Graphic>();
    t.field("sprite", &Image::sprite);
    t.property("fillAmount", [](const Image& i) { return i.fillAmount(); }, [](Image& i, float f) { i.setFillAmount(f); });
    t.method("setFillAmount", &Image::setFillAmount);
}

void Image::draw(const UiDrawContext& ctx) {
    const Color c = drawColor(ctx);
    if (c.a <= 0 || m_fillAmount <= 0) return;
    const Rect r = rect();
    const float w = r.width * m_fillAmount;
    const Transform& t = transform();
    const Vec3 ls = t.lossyScale();
    DrawQuad q;
    q.texture = sprite ? sprite.asset()->texture(ctx.backend) : nullptr;
    q.center = t.transformPoint(Vec3(r.x + w * 0.5f, r.y + r.height * 0.5f, 0)).xy();
    q.size = {w * ls.x, r.height * ls.y};
    q.angleDegrees = screenAngle(t.rotation());
    q.tint = c;
    q.uv.u1 = m_fillAmount;
    ctx.backend.drawQuad(q);
}

} // namespace tumblet
