#pragma once
// The picture of one label's text, made again only when what it shows changes (text, pixel size,
// line alignment, wrap width), the backend changes or a font it waited for has come (in the
// browser some fonts arrive after the start: FontLibrary::generation). The picture is white; the label's colour is a
// tint, so colour and opacity changes (fades) never rasterise again.

#include "engine/render/Fonts.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tumblet {

class DrawBackend;
class Texture;

class TextTexture {
public:
    /// The texture for these settings (nullptr for an empty text or headless).
    const Texture* get(DrawBackend& backend, const std::string& text, const TextRaster::Layout& layout);
    /// How many times this label's text was rasterised.
    int rasterCount() const { return m_rasterCount; }
    void clear() {
        m_texture.reset();
        m_serial = 0;
    }

private:
    std::shared_ptr<Texture> m_texture;
    std::uint64_t m_serial = 0;
    std::string m_text;
    TextRaster::Layout m_layout;
    std::uint32_t m_fonts = 0;  // FontLibrary::generation() when drawn
    int m_rasterCount = 0;
};

}  // namespace tumblet
