#pragma once
// A UI label: a text in its rectangle, wrapped at the rectangle's width, placed by `alignment`.
// The font is chosen by the text's script (see engine/render/Fonts.h). The text is rasterised once
// per change of text, size, alignment or canvas scale; colour and opacity are a tint.

#include "engine/render/TextAnchor.h"
#include "engine/render/TextTexture.h"
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <string>

namespace tumblet {

class Text : public Graphic {
    TUMBLET_COMPONENT(Text)

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    /// Glyph size in reference pixels. Default 14.
    int fontSize() const { return m_fontSize; }
    void setFontSize(int size) { m_fontSize = std::max(1, size); }
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Wrap lines at the rectangle's width. Default true.
    bool wrap = true;

    void draw(const UiDrawContext& ctx) override;
    /// Times the text was rasterised (tests).
    int rasterCount() const { return m_texture.rasterCount(); }

private:
    std::string m_text;
    int m_fontSize = 14;
    TextTexture m_texture;
};

}  // namespace tumblet
