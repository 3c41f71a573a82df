/*
 * Keeps one label's rasterised picture and returns it while its inputs stay the same; a change
 * drops the old picture before a new one is drawn.
 */
#include "engine/render/TextTexture.h"

#include "engine/render/DrawBackend.h"

#include <SDL.h>

namespace tumblet {

const Texture* TextTexture::get(DrawBackend& backend, const std::string& text, const TextRaster::Layout& layout) {
    if (m_serial == backend.serial() && m_text == text && m_layout.pixelSize == layout.pixelSize &&
        m_layout.align == layout.align && m_layout.wrapWidth == layout.wrapWidth &&
        (!m_texture || m_fonts == FontLibrary::instance().generation()))
        return m_texture.get();
    m_serial = backend.serial();
    m_text = text;
    m_layout = layout;
    m_texture.reset();
    if (!backend.drawsPixels() || text.empty()) return nullptr;
    m_fonts = FontLibrary::instance().generation();
    if (SDL_Surface* s = TextRaster::render(text, layout)) {
        ++m_rasterCount;
        m_texture = backend.createTexture(*s);
        // The surface is only the source of the texture and belongs to this call, so it is freed
        // once the texture is made.
        SDL_FreeSurface(s);
    }
    return m_texture.get();
}

}  // namespace tumblet
