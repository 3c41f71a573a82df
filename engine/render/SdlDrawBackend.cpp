#include "engine/render/SdlDrawBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace tumblet {
namespace {

std::atomic<std::uint64_t> g_nextSerial{1};

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(math::clamp01(v) * 255.0f)); }

/// A part of a picture kept as a texture of its own: `area` (picture pixels) is drawn from the
/// texture's pixels at (`x`, `y`); the texture holds one more pixel of the picture around the area
/// where the picture has one, so that linear filtering at the area's edges reads the same
/// neighbours as in the whole picture.
struct Piece {
    SDL_Texture* texture = nullptr;
    SDL_Rect area{};
    int x = 0, y = 0;
};

class SdlTexture final : public Texture {
public:
    SdlTexture(std::vector<Piece> pieces, int w, int h, std::shared_ptr<bool> alive)
        : Texture(w, h), pieces(std::move(pieces)), m_alive(std::move(alive)) {}
    ~SdlTexture() override {
        // The renderer frees its textures itself when it goes; never touch one after that.
        if (*m_alive)
            for (const Piece& p : pieces) SDL_DestroyTexture(p.texture);
    }
    /// Sets the colour and alpha modulation; an unchanged tint costs no SDL call.
    void modulate(Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
        if (r != red || g != green || b != blue) {
            for (const Piece& p : pieces) SDL_SetTextureColorMod(p.texture, red, green, blue);
            r = red, g = green, b = blue;
        }
        if (a != alpha) {
            for (const Piece& p : pieces) SDL_SetTextureAlphaMod(p.texture, alpha);
            a = alpha;
        }
    }
    // One piece covering the whole picture at (0, 0), or the borders of a picture whose middle is
    // transparent (SdlDrawBackend::pictureAreas).
    std::vector<Piece> pieces;
    // Last colour and alpha modulation set.
    Uint8 r = 255, g = 255, b = 255, a = 255;

private:
    std::shared_ptr<bool> m_alive;
};

SDL_Texture* uploadTexture(SDL_Renderer* renderer, SDL_Surface& pixels) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, &pixels);
    if (!t) throw std::runtime_error(std::string("cannot create a texture: ") + SDL_GetError());
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

/// Copies `src` (picture pixels; the whole picture when null) of `t` into `dst`, turned `angle`
/// degrees clockwise about the centre of `dst` and mirrored by `flip`, as one SDL_RenderCopyExF of
/// the whole picture would. A framed picture draws the part of each border piece inside `src` into
/// the matching part of `dst`, all turned about the same centre.
void copy(SDL_Renderer* renderer, const SdlTexture& t, const SDL_Rect* src, const SDL_FRect& dst, double angle,
          SDL_RendererFlip flip) {
    if (t.pieces.size() == 1) {
        SDL_Texture* tex = t.pieces.front().texture;
        if (angle == 0 && flip == SDL_FLIP_NONE) SDL_RenderCopyF(renderer, tex, src, &dst);
        else SDL_RenderCopyExF(renderer, tex, src, &dst, angle, nullptr, flip);
        return;
    }
    const SDL_Rect whole{0, 0, t.width(), t.height()};
    const SDL_Rect from = src ? *src : whole;
    if (from.w <= 0 || from.h <= 0) return;
    const float sx = dst.w / static_cast<float>(from.w), sy = dst.h / static_cast<float>(from.h);
    const SDL_FPoint middle{dst.x + dst.w * 0.5f, dst.y + dst.h * 0.5f};
    for (const Piece& p : t.pieces) {
        SDL_Rect part;
        if (!SDL_IntersectRect(&from, &p.area, &part)) continue;
        // Offsets of the part inside `from`, mirrored where the picture is.
        const int left = (flip & SDL_FLIP_HORIZONTAL) ? from.x + from.w - (part.x + part.w) : part.x - from.x;
        const int top = (flip & SDL_FLIP_VERTICAL) ? from.y + from.h - (part.y + part.h) : part.y - from.y;
        const SDL_FRect to{dst.x + left * sx, dst.y + top * sy, part.w * sx, part.h * sy};
        const SDL_Rect texel{part.x - p.area.x + p.x, part.y - p.area.y + p.y, part.w, part.h};
        if (angle == 0 && flip == SDL_FLIP_NONE) {
            SDL_RenderCopyF(renderer, p.texture, &texel, &to);
        } else {
            const SDL_FPoint centre{middle.x - to.x, middle.y - to.y};
            SDL_RenderCopyExF(renderer, p.texture, &texel, &to, angle, &centre, flip);
        }
    }
}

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

namespace {

/// Whether the column x (rows y0..y1) or the row y (columns x0..x1) of an RGBA32 picture is fully
/// transparent.
bool clearColumn(const SDL_Surface& s, int x, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        if (static_cast<const Uint8*>(s.pixels)[y * s.pitch + x * 4 + 3] != 0) return false;
    return true;
}
bool clearRow(const SDL_Surface& s, int y, int x0, int x1) {
    const Uint8* row = static_cast<const Uint8*>(s.pixels) + y * s.pitch;
    for (int x = x0; x < x1; ++x)
        if (row[x * 4 + 3] != 0) return false;
    return true;
}

}  // namespace

std::vector<SDL_Rect> SdlDrawBackend::pictureAreas(const SDL_Surface& rgba) {
    const int w = rgba.w, h = rgba.h;
    const std::vector<SDL_Rect> whole{SDL_Rect{0, 0, w, h}};
    if (rgba.format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(&rgba) || w < kFrameMinSize || h < kFrameMinSize)
        return whole;
    // The fully transparent rectangle around the centre pixel, grown a row or column at a time.
    int x0 = w / 2, y0 = h / 2, x1 = x0 + 1, y1 = y0 + 1;
    if (!clearRow(rgba, y0, x0, x1)) return whole;
    for (bool grew = true; grew;) {
        grew = false;
        if (x0 > 0 && clearColumn(rgba, x0 - 1, y0, y1)) --x0, grew = true;
        if (x1 < w && clearColumn(rgba, x1, y0, y1)) ++x1, grew = true;
        if (y0 > 0 && clearRow(rgba, y0 - 1, x0, x1)) --y0, grew = true;
        if (y1 < h && clearRow(rgba, y1, x0, x1)) ++y1, grew = true;
    }
    // Linear filtering reads one pixel around each drawn one: the transparent pixels next to the
    // border are drawn with it, so that every pixel left out reads transparent pixels only.
    if (x0 > 0) ++x0;
    if (y0 > 0) ++y0;
    if (x1 < w) --x1;
    if (y1 < h) --y1;
    if (static_cast<long long>(x1 - x0) * (y1 - y0) * 2 < static_cast<long long>(w) * h) return whole;
    std::vector<SDL_Rect> areas;
    auto add = [&](int x, int y, int aw, int ah) {
        if (aw > 0 && ah > 0) areas.push_back({x, y, aw, ah});
    };
    add(0, 0, w, y0);              // top
    add(0, y1, w, h - y1);         // bottom
    add(0, y0, x0, y1 - y0);       // left
    add(x1, y0, w - x1, y1 - y0);  // right
    return areas;
}

std::shared_ptr<Texture> SdlDrawBackend::createTexture(SDL_Surface& pixels) {
    // Pictures without an alpha channel (RGB PNGs) are given an opaque one first: left to SDL they
    // would become textures of a format with an unused fourth byte, which OpenGL drawing without
    // shader programs reads as alpha 0, so they would not show at all. They become RGBA like the
    // PNGs with alpha, the text and the shapes: one texture format, so the OpenGL ES renderer
    // compiles one program for pictures, not a second one for a swizzled format. Pictures with
    // alpha are read as RGBA to find a transparent middle.
    SDL_Surface* converted = nullptr;
    if (!SDL_ISPIXELFORMAT_ALPHA(pixels.format->format)) {
        converted = SDL_ConvertSurfaceFormat(&pixels, SDL_PIXELFORMAT_RGBA32, 0);
        if (!converted) throw std::runtime_error(std::string("cannot convert a picture: ") + SDL_GetError());
    } else if (pixels.format->format != SDL_PIXELFORMAT_RGBA32 && pixels.w >= kFrameMinSize && pixels.h >= kFrameMinSize) {
        converted = SDL_ConvertSurfaceFormat(&pixels, SDL_PIXELFORMAT_RGBA32, 0);
        if (!converted) throw std::runtime_error(std::string("cannot convert a picture: ") + SDL_GetError());
    }
    SDL_Surface& source = converted ? *converted : pixels;
    std::vector<Piece> pieces;
    auto release = [&] {
        for (const Piece& p : pieces) SDL_DestroyTexture(p.texture);
        if (converted) SDL_FreeSurface(converted);
    };
    try {
        const std::vector<SDL_Rect> areas = pictureAreas(source);
        if (areas.size() == 1) {
            pieces.push_back({uploadTexture(m_renderer, source), areas.front(), 0, 0});
        } else {
            // A picture whose middle is transparent (a frame) keeps only its borders, each with a
            // pixel of the picture around it for filtering: a 384 x 384 frame 24 pixels thick takes
            // a quarter of the memory of the whole picture.
            SDL_BlendMode blend = SDL_BLENDMODE_NONE;
            SDL_GetSurfaceBlendMode(&source, &blend);
            SDL_SetSurfaceBlendMode(&source, SDL_BLENDMODE_NONE);  // a copy of the pixels, alpha included
            for (const SDL_Rect& a : areas) {
                const int px0 = std::max(0, a.x - 1), py0 = std::max(0, a.y - 1);
                const int px1 = std::min(source.w, a.x + a.w + 1), py1 = std::min(source.h, a.y + a.h + 1);
                SDL_Rect cut{px0, py0, px1 - px0, py1 - py0};
                SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, cut.w, cut.h, 32, SDL_PIXELFORMAT_RGBA32);
                if (!part) throw std::runtime_error(std::string("cannot cut a picture: ") + SDL_GetError());
                SDL_BlitSurface(&source, &cut, part, nullptr);
                try {
                    pieces.push_back({uploadTexture(m_renderer, *part), a, a.x - px0, a.y - py0});
                } catch (...) {
                    SDL_FreeSurface(part);
                    throw;
                }
                SDL_FreeSurface(part);
            }
            SDL_SetSurfaceBlendMode(&source, blend);
        }
    } catch (...) {
        release();
        throw;
    }
    if (converted) SDL_FreeSurface(converted);
    countTexture();
    return std::make_shared<SdlTexture>(std::move(pieces), pixels.w, pixels.h, m_alive);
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
    const int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
    // SDL turns clockwise on screen (y down); the engine's angles are counter-clockwise.
    copy(m_renderer, t, fullUv ? nullptr : &src, dst, -q.angleDegrees, static_cast<SDL_RendererFlip>(flip));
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
            copy(m_renderer, t, &src, dst, 0, SDL_FLIP_NONE);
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
        copy(m_renderer, t, &src, dst, angle, static_cast<SDL_RendererFlip>(flip));
    }
}

void SdlDrawBackend::drawLine(Vec2 a, Vec2 b, Color c) {
    SDL_SetRenderDrawColor(m_renderer, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
    SDL_RenderDrawLineF(m_renderer, a.x, m_height - a.y, b.x, m_height - b.y);
}

}  // namespace tumblet
