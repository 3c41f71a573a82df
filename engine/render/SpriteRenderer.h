#pragma once
// Draws a sprite on the x-y plane at its object's position, turned and scaled with it: `size`
// world units at scale 1, tinted by `color`, mirrored by flipX / flipY (and by negative scales).
// Without a sprite it draws a plain rectangle of its colour.

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace tumblet {

class SpriteRenderer : public Renderer {
    TUMBLET_COMPONENT(SpriteRenderer)

    Sprite sprite;
    bool flipX = false;
    bool flipY = false;
    /// World units at scale 1. Default (1, 1).
    Vec2 size{1, 1};

    Color color() const { return m_color; }
    void setColor(Color c) { m_color = c; }

    void draw(DrawBackend& backend, const WorldView& view) override;

private:
    Color m_color = Color::white();
};

}  // namespace tumblet
