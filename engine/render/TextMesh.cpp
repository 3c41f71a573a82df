#include "engine/render/TextMesh.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/WorldView.h"

#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(TextMesh) {
    t.base<Renderer>();
    t.property(
        "text", [](const TextMesh& m) { return m.text(); }, [](TextMesh& m, std::string s) { m.setText(std::move(s)); });
    t.field("color", &TextMesh::color);
    t.field("fontSize", &TextMesh::fontSize);
    t.field("characterSize", &TextMesh::characterSize);
    t.field("anchor", &TextMesh::anchor);
}

void TextMesh::draw(DrawBackend& backend, const WorldView& view) {
    if (m_text.empty() || color.a <= 0) return;
    const Transform& t = transform();
    const Vec3 scale = t.lossyScale();
    const float lineHeight = fontSize * characterSize * 0.1f * std::fabs(scale.y) * view.pixelsPerUnit;
    // Rasterise at the on-screen size (whole pixels), so the text is sharp and a still camera never
    // rasterises again.
    TextRaster::Layout layout;
    layout.pixelSize = static_cast<int>(std::lround(std::clamp(lineHeight, 1.0f, 512.0f)));
    layout.align = lineAlign(anchor);
    const Texture* tex = m_texture.get(backend, m_text, layout);
    if (!tex) return;
    const float k = lineHeight / layout.pixelSize;
    const Vec2 size{tex->width() * k, tex->height() * k};
    const Vec2 f = anchorFraction(anchor);
    const float angle = screenAngle(t.rotation()) - view.cameraAngle;
    // The anchor point sits at the object's position; the box's centre is offset from it, turned.
    const Vec2 off{(0.5f - f.x) * size.x, (0.5f - f.y) * size.y};
    const float rad = angle * math::kDeg2Rad, c = std::cos(rad), s = std::sin(rad);
    DrawQuad q;
    q.texture = tex;
    q.center = view.toScreen(t.position()) + Vec2{off.x * c - off.y * s, off.x * s + off.y * c};
    q.size = {size.x * (scale.x < 0 ? -1.0f : 1.0f), size.y};
    q.angleDegrees = angle;
    q.tint = color;
    backend.drawQuad(q);
}

}  // namespace tumblet
