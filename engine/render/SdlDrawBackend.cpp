#include "engine/render/SdlDrawBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace tumblet {
namespace {

std::atomic<std::uint64_t> g_nextSerial{1};

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(math::clamp01(v) * 255.0f)); }

class SdlTexture final : public Texture {
public:
    SdlTexture(SDL_Texture* t, int w, int h, std::shared_ptr<bool> alive)
        : Texture(w, h), texture(t), m_alive(std::move(alive)) {}
    ~SdlTexture() override {
        // The renderer frees its textures itself when it goes; never touch one after that.
        if (*m_alive) SDL_DestroyTexture(texture);
    }
    /// Sets the colour and alpha modulation; an unchanged tint costs no SDL call.
    void modulate(Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
        if (r != red || g != green || b != blue) {
            SDL_SetTextureColorMod(texture, red, green, blue);
            r = red, g = green, b = blue;
        }
        if (a != alpha) {
            SDL_SetTextureAlphaMod(texture, alpha);
            a = alpha;
        }
    }
    SDL_Texture* texture;
    // Last colour and alpha modulation set.
    Uint8 r = 255, g = 255, b = 255, a = 255;

private:
    std::shared_ptr<bool> m_alive;
};

}  // namespace

DrawBackend::DrawBackend() : m_serial(g_nextSerial++) {}

void DrawBackend::drawBatch(const Texture& texture, Color tint, const BatchQuad* quads, std::size_t count) {
    const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    for (std::size_t i = 0; i < count; ++i) {
        const BatchQuad& b = quads[i];
        DrawQuad q;
        q.texture = &texture;
        q.center = {b.x + b.w * 0.5f, b.y + b.h * 0.5f};
        q.size = {b.w, b.h};
        q.tint = tint;
        q.uv = {b.srcX / tw, b.srcY / th, (b.srcX + b.srcW) / tw, (b.srcY + b.srcH) / th};
        const bool fx = b.flips & BatchQuad::kFlipX, fy = b.flips & BatchQuad::kFlipY;
        if (b.flips & BatchQuad::kFlipDiagonal) {
            // Across the diagonal = a quarter turn clockwise of the picture mirrored vertically
            // (mirrors come before the turn); the later mirrors swap axes through the turn.
            q.angleDegrees = -90;
            q.flipX = fy;
            q.flipY = !fx;
        } else {
            q.flipX = fx;
            q.flipY = fy;
        }
        drawQuad(q);
    }
}

SdlDrawBackend::SdlDrawBackend(SDL_Renderer* renderer) : m_renderer(renderer), m_alive(std::make_shared<bool>(true)) {
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    m_height = static_cast<float>(h);
}

SdlDrawBackend::~SdlDrawBackend() { *m_alive = false; }

std::shared_ptr<Texture> SdlDrawBackend::createTexture(SDL_Surface& pixels) {
    // Pictures without an alpha channel (RGB PNGs) are given an opaque one first: left to SDL they
    // would become textures of a format with an unused fourth byte, which OpenGL drawing without
    // shader programs (see the window loop) reads as alpha 0, so they would not show at all.
    SDL_Surface* opaque = nullptr;
    if (!SDL_ISPIXELFORMAT_ALPHA(pixels.format->format)) {
        opaque = SDL_ConvertSurfaceFormat(&pixels, SDL_PIXELFORMAT_ARGB8888, 0);
        if (!opaque) throw std::runtime_error(std::string("cannot convert a picture: ") + SDL_GetError());
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(m_renderer, opaque ? opaque : &pixels);
    if (opaque) SDL_FreeSurface(opaque);
    if (!t) throw std::runtime_error(std::string("cannot create a texture: ") + SDL_GetError());
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    countTexture();
    return std::make_shared<SdlTexture>(t, pixels.w, pixels.h, m_alive);
}

namespace {

#ifdef __EMSCRIPTEN__
// The game's images are PNG files. In the browser they are read by that one format: a reader that
// looks the format up links every format's reader (JPEG, SVG, GIF, TGA, ...) into the page's code,
// which every player downloads before the first frame.
SDL_Surface* readImage(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return nullptr;
    SDL_Surface* s = nullptr;
    if (IMG_isPNG(file)) s = IMG_LoadPNG_RW(file);
    else SDL_SetError("not a PNG file (the web build reads PNG images only)");
    SDL_RWclose(file);
    return s;
}
#else
SDL_Surface* readImage(const std::string& path) { return IMG_Load(path.c_str()); }
#endif

}  // namespace

std::shared_ptr<Texture> SdlDrawBackend::loadImage(const std::string& path) {
    SDL_Surface* s = readImage(path);
    if (!s) throw std::runtime_error(path + ": cannot read the image (" + IMG_GetError() + ")");
    try {
        auto t = createTexture(*s);
        SDL_FreeSurface(s);
        return t;
    } catch (...) {
        SDL_FreeSurface(s);
        throw;
    }
}

Vec2 SdlDrawBackend::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlDrawBackend::beginFrame(Color bg) {
    m_height = outputSize().y;
    SDL_SetRenderDrawColor(m_renderer, channel(bg.r), channel(bg.g), channel(bg.b), 255);
    SDL_RenderClear(m_renderer);
}

void SdlDrawBackend::drawQuad(const DrawQuad& q) {
    if (q.tint.a <= 0.0f || q.size.x == 0.0f || q.size.y == 0.0f) return;
    const float w = std::fabs(q.size.x), h = std::fabs(q.size.y);
    const SDL_FRect dst{q.center.x - w * 0.5f, m_height - q.center.y - h * 0.5f, w, h};
    const Uint8 r = channel(q.tint.r), g = channel(q.tint.g), b = channel(q.tint.b), a = channel(q.tint.a);
    if (!q.texture) {
        SDL_SetRenderDrawColor(m_renderer, r, g, b, a);
        if (q.angleDegrees == 0.0f) {
            SDL_RenderFillRectF(m_renderer, &dst);
            return;
        }
        // A turned plain rectangle: two triangles.
        const float rad = q.angleDegrees * math::kDeg2Rad, c = std::cos(rad), s = std::sin(rad);
        SDL_Vertex v[4];
        const float hx[4] = {-w / 2, w / 2, w / 2, -w / 2}, hy[4] = {-h / 2, -h / 2, h / 2, h / 2};
        for (int i = 0; i < 4; ++i) {
            const float x = q.center.x + hx[i] * c - hy[i] * s, y = q.center.y + hx[i] * s + hy[i] * c;
            v[i] = SDL_Vertex{{x, m_height - y}, {r, g, b, a}, {0, 0}};
        }
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(m_renderer, nullptr, v, 4, idx, 6);
        return;
    }
    auto& t = const_cast<SdlTexture&>(static_cast<const SdlTexture&>(*q.texture));
    t.modulate(r, g, b, a);
    const bool fullUv = q.uv.u0 == 0 && q.uv.v0 == 0 && q.uv.u1 == 1 && q.uv.v1 == 1;
    SDL_Rect src;
    if (!fullUv) {
        src.x = static_cast<int>(std::lround(q.uv.u0 * t.width()));
        src.y = static_cast<int>(std::lround(q.uv.v0 * t.height()));
        src.w = std::max(1, static_cast<int>(std::lround((q.uv.u1 - q.uv.u0) * t.width())));
        src.h = std::max(1, static_cast<int>(std::lround((q.uv.v1 - q.uv.v0) * t.height())));
    }
    // A negative size mirrors, like a flip.
    const bool fx = q.flipX != (q.size.x < 0), fy = q.flipY != (q.size.y < 0);
    if (q.angleDegrees == 0.0f && !fx && !fy) {
        SDL_RenderCopyF(m_renderer, t.texture, fullUv ? nullptr : &src, &dst);
        return;
    }
    const int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
    // SDL turns clockwise on screen (y down); the engine's angles are counter-clockwise.
    SDL_RenderCopyExF(m_renderer, t.texture, fullUv ? nullptr : &src, &dst, -q.angleDegrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
}

void SdlDrawBackend::drawBatch(const Texture& texture, Color tint, const BatchQuad* quads, std::size_t count) {
    if (tint.a <= 0.0f || count == 0) return;
    auto& t = const_cast<SdlTexture&>(static_cast<const SdlTexture&>(texture));
    const Uint8 r = channel(tint.r), g = channel(tint.g), b = channel(tint.b), a = channel(tint.a);
    t.modulate(r, g, b, a);
    for (std::size_t i = 0; i < count; ++i) {
        const BatchQuad& q = quads[i];
        const SDL_Rect src{q.srcX, q.srcY, q.srcW, q.srcH};
        const SDL_FRect dst{q.x, m_height - q.y - q.h, q.w, q.h};
        if (q.flips == 0) {
            SDL_RenderCopyF(m_renderer, t.texture, &src, &dst);
            continue;
        }
        const bool fx = q.flips & BatchQuad::kFlipX, fy = q.flips & BatchQuad::kFlipY;
        int flip = 0;
        double angle = 0;
        if (q.flips & BatchQuad::kFlipDiagonal) {
            // See DrawBackend::drawBatch: SDL mirrors first, then turns clockwise.
            angle = 90;
            flip = (fy ? SDL_FLIP_HORIZONTAL : 0) | (fx ? 0 : SDL_FLIP_VERTICAL);
        } else {
            flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
        }
        SDL_RenderCopyExF(m_renderer, t.texture, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
}

void SdlDrawBackend::drawLine(Vec2 a, Vec2 b, Color c) {
    SDL_SetRenderDrawColor(m_renderer, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
    SDL_RenderDrawLineF(m_renderer, a.x, m_height - a.y, b.x, m_height - b.y);
}

}  // namespace tumblet
