/*
 * Converts between screen pixels and world units for an orthographic view, and registers the
 * camera with the RenderSystem on enable and removes it on disable. Both conversions share
 * pixelsPerUnit() and the camera's transform.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/RenderSystem.h"

namespace tumblet {

TUMBLET_REFLECT(Camera) {
    t.property(
        "orthographicSize", [](const Camera& c) { return c.orthographicSize(); },
        [](Camera& c, float v) { c.setOrthographicSize(v); });
    t.field("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::main() {
    Engine* e = Engine::currentOrNull();
    if (!e) return nullptr;
    RenderSystem* r = e->findModule<RenderSystem>();
    return r ? r->mainCamera() : nullptr;
}

// NaN also fails the comparison and becomes 0.0001, so pixelsPerUnit() never divides by zero.
void Camera::setOrthographicSize(float size) { m_orthographicSize = size > 1e-4f ? size : 1e-4f; }

float Camera::pixelsPerUnit() const {
    const Engine* e = Engine::currentOrNull();
    const float h = e ? e->screenSize().y : 1920.0f;
    // At size 5 and height 1920 this is 1920 / 10 = 192 pixels per unit.
    return h / (2.0f * m_orthographicSize);
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    const Engine& e = Engine::current();
    const Vec2 center = e.screenSize() * 0.5f;
    const float ppu = pixelsPerUnit();
    const Transform& t = transform();
    const Vec3 d = t.rotation() * Vec3{(screen.x - center.x) / ppu, (screen.y - center.y) / ppu, screen.z};
    return t.position() + d;
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Engine& e = Engine::current();
    const Vec2 center = e.screenSize() * 0.5f;
    const float ppu = pixelsPerUnit();
    const Transform& t = transform();
    // Reverses screenToWorldPoint(): position off first, then the rotation, then scaling; z stays
    // in world units.
    const Vec3 d = t.rotation().inverse() * (world - t.position());
    return {center.x + d.x * ppu, center.y + d.y * ppu, d.z};
}

void Camera::onEnable() { Engine::current().module<RenderSystem>().addCamera(*this); }

void Camera::onDisable() {
    // Unlike onEnable(), does nothing when there is no RenderSystem.
    if (auto* r = Engine::current().findModule<RenderSystem>()) r->removeCamera(*this);
}

}  // namespace tumblet
