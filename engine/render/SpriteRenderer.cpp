/*
 * Builds one quad per call from the object's transform, the view and the component's fields, and
 * leaves the drawing to the backend.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/WorldView.h"

namespace tumblet {

TUMBLET_REFLECT(SpriteRenderer) {
    t.base<Renderer>();
    t.field("sprite", &SpriteRenderer::sprite);
    t.property(
        "color", [](const SpriteRenderer& s) { return s.color(); }, [](SpriteRenderer& s, Color c) { s.setColor(c); });
    t.field("flipX", &SpriteRenderer::flipX);
    t.field("flipY", &SpriteRenderer::flipY);
    t.field("size", &SpriteRenderer::size);
}

void SpriteRenderer::draw(DrawBackend& backend, const WorldView& view) {
    if (m_color.a <= 0) return;
    const Transform& t = transform();
    const Vec3 scale = t.lossyScale();
    DrawQuad q;
    if (sprite) {
        q.texture = sprite.asset()->texture(backend);
        q.uv = sprite.asset()->uv();
    }
    q.center = view.toScreen(t.position());
    // With size 2, scale 3 and 50 pixels per unit the quad is 300 pixels wide; a negative scale
    // gives a negative size.
    q.size = {size.x * scale.x * view.pixelsPerUnit, size.y * scale.y * view.pixelsPerUnit};
    // An object turned as far as the camera comes out at angle 0, upright on screen.
    q.angleDegrees = screenAngle(t.rotation()) - view.cameraAngle;
    q.tint = m_color;
    q.flipX = flipX;
    q.flipY = flipY;
    backend.drawQuad(q);
}

}  // namespace tumblet
