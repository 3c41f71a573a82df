#pragma once
// Text in the world, drawn among the sprites by sorting order. A line is fontSize x characterSize
// / 10 world units tall at scale 1 (fontSize 10, characterSize 1: one unit); `anchor` is the point
// of the text's box that sits at the object's position. The text is rasterised once per change of
// text or on-screen size; the colour is a tint.

#include "engine/render/Renderer.h"
#include "engine/render/TextAnchor.h"
#include "engine/render/TextTexture.h"

#include <string>

namespace tumblet {

class TextMesh : public Renderer {
    TUMBLET_COMPONENT(TextMesh)

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }

    Color color = Color::white();
    int fontSize = 10;
    float characterSize = 1;
    TextAnchor anchor = TextAnchor::MiddleCenter;

    void draw(DrawBackend& backend, const WorldView& view) override;
    /// Times the text was rasterised (tests).
    int rasterCount() const { return m_texture.rasterCount(); }

private:
    std::string m_text;
    TextTexture m_texture;
};

}  // namespace tumblet
