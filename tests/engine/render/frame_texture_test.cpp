// Pictures whose middle is transparent keep only their borders as textures. Which parts are kept,
// and that the SDL backend draws them as the same pixels as the whole picture, however the picture
// is placed, mirrored, turned or cut into cells.

#include "engine/render/SdlDrawBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tumblet::test {
namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

Surface rgba(int w, int h) { return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)); }

void put(SDL_Surface& s, int x, int y, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    Uint8* p = static_cast<Uint8*>(s.pixels) + y * s.pitch + x * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

/// A w x h picture with borders `top`, `bottom`, `left`, `right` pixels thick, every border pixel
/// of its own colour (so that a part drawn in the wrong place shows), some of them half
/// transparent, and a middle that is transparent but not black. `gapRows` rows of the left border
/// from `gapFrom` are transparent too (a doorway).
Surface frame(int w, int h, int top, int bottom, int left, int right, int gapFrom = 0, int gapRows = 0) {
    Surface s = rgba(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = y < top || y >= h - bottom || x < left || x >= w - right;
            const bool gap = x < left && y >= gapFrom && y < gapFrom + gapRows && y >= top && y < h - bottom;
            if (border && !gap)
                put(*s, x, y, static_cast<Uint8>(x * 5), static_cast<Uint8>(y * 3), static_cast<Uint8>(x + y),
                    (x + y) % 3 ? 255 : 128);
            else put(*s, x, y, 200, 40, 90, 0);
        }
    return s;
}

std::string text(const std::vector<SDL_Rect>& areas) {
    std::string out;
    for (const SDL_Rect& a : areas)
        out +=
            "{" + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.w) + "," + std::to_string(a.h) + "}";
    return out;
}

TEST(FrameTexture, KeepsTheBordersOfAPictureWithATransparentMiddleOnly) {
    struct Case {
        const char* what;
        Surface picture;
        std::string areas;
    };
    Surface opaque = rgba(96, 96);
    SDL_FillRect(opaque.get(), nullptr, 0xff336699);
    Surface clear = rgba(64, 64);
    SDL_FillRect(clear.get(), nullptr, 0);
    Case cases[] = {
        // The middle is x 9..91, y 5..72; its outer ring of pixels is drawn with the borders.
        {"a frame", frame(96, 80, 5, 7, 9, 4), "{0,0,96,6}{0,72,96,8}{0,6,10,66}{91,6,5,66}"},
        {"a frame with a doorway in its left border", frame(96, 80, 5, 7, 9, 4, 30, 20),
         "{0,0,96,6}{0,72,96,8}{0,6,10,66}{91,6,5,66}"},
        {"a frame open at the top", frame(96, 80, 0, 7, 9, 4), "{0,72,96,8}{0,0,10,72}{91,0,5,72}"},
        {"a frame too thick: the middle is under half the picture", frame(96, 96, 20, 20, 20, 20), "{0,0,96,96}"},
        {"a frame under 64 pixels high", frame(96, 63, 2, 2, 2, 2), "{0,0,96,63}"},
        {"an opaque picture", std::move(opaque), "{0,0,96,96}"},
        {"a wholly transparent picture: nothing to keep", std::move(clear), ""},
    };
    for (const Case& c : cases) {
        const std::vector<SDL_Rect> areas = SdlDrawBackend::pictureAreas(*c.picture);
        EXPECT_EQ(text(areas), c.areas) << c.what;
        // Whatever is left out is transparent, with a transparent pixel all round for filtering.
        const SDL_Surface& s = *c.picture;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                bool kept = false;
                for (const SDL_Rect& a : areas) kept |= x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
                if (kept) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, s.w - 1), ny = std::clamp(y + dy, 0, s.h - 1);
                        ASSERT_EQ(static_cast<const Uint8*>(s.pixels)[ny * s.pitch + nx * 4 + 3], 0)
                            << c.what << ": left out at " << x << "," << y;
                    }
            }
    }
    Surface argb(SDL_ConvertSurfaceFormat(frame(96, 80, 5, 7, 9, 4).get(), SDL_PIXELFORMAT_ARGB8888, 0));
    EXPECT_EQ(text(SdlDrawBackend::pictureAreas(*argb)), "{0,0,96,80}") << "only RGBA32 pixels are read";
}

/// A software renderer on a surface, cleared to an opaque grey.
struct Canvas {
    Surface surface = rgba(240, 240);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    Canvas() {
        SDL_SetRenderDrawColor(renderer, 90, 90, 90, 255);
        SDL_RenderClear(renderer);
    }
    ~Canvas() { SDL_DestroyRenderer(renderer); }
};

int differingPixels(const SDL_Surface& a, const SDL_Surface& b) {
    int n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            n += static_cast<const Uint32*>(a.pixels)[y * a.pitch / 4 + x] !=
                 static_cast<const Uint32*>(b.pixels)[y * b.pitch / 4 + x];
    return n;
}

TEST(FrameTexture, ABorderedPictureDrawsAsTheWholePictureWould) {
    Surface picture = frame(96, 80, 5, 7, 9, 4, 30, 20);
    ASSERT_EQ(SdlDrawBackend::pictureAreas(*picture).size(), 4u) << "the picture is kept as its borders";

    struct Case {
        const char* what;
        UvRect uv;
        bool flipX, flipY;
        float angle;  // counter-clockwise, as the engine's
    };
    const Case cases[] = {
        {"whole", {}, false, false, 0},
        {"mirrored left to right", {}, true, false, 0},
        {"mirrored top to bottom", {}, false, true, 0},
        {"mirrored both ways and turned a half turn", {}, true, true, 180},
        {"a quarter turn", {}, false, false, 90},
        {"mirrored and turned a quarter turn back", {}, true, false, -90},
        // 20..60 x 2..42 of the picture: parts of the top border, the left border and the middle.
        {"a cell across the top and left borders", {20 / 96.0f, 2 / 80.0f, 60 / 96.0f, 42 / 80.0f}, false, false, 0},
        {"that cell mirrored and turned", {20 / 96.0f, 2 / 80.0f, 60 / 96.0f, 42 / 80.0f}, true, false, 90},
        {"a cell in the middle only", {30 / 96.0f, 20 / 80.0f, 50 / 96.0f, 40 / 80.0f}, false, true, 0},
    };
    for (const Case& c : cases) {
        Canvas framed, whole;
        {
            SdlDrawBackend backend(framed.renderer);
            std::shared_ptr<Texture> t = backend.createTexture(*picture);
            DrawQuad q;
            q.texture = t.get();
            q.center = {120, 120};
            q.size = {std::round((c.uv.u1 - c.uv.u0) * 96), std::round((c.uv.v1 - c.uv.v0) * 80)};
            q.uv = c.uv;
            q.flipX = c.flipX;
            q.flipY = c.flipY;
            q.angleDegrees = c.angle;
            q.tint = {1, 0.8f, 1, 0.9f};
            backend.drawQuad(q);
            SDL_RenderPresent(framed.renderer);
        }
        {
            SDL_Texture* t = SDL_CreateTextureFromSurface(whole.renderer, picture.get());
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(t, 255, 204, 255);
            SDL_SetTextureAlphaMod(t, 230);
            const SDL_Rect src{static_cast<int>(std::lround(c.uv.u0 * 96)), static_cast<int>(std::lround(c.uv.v0 * 80)),
                               static_cast<int>(std::lround((c.uv.u1 - c.uv.u0) * 96)),
                               static_cast<int>(std::lround((c.uv.v1 - c.uv.v0) * 80))};
            const SDL_FRect dst{120 - src.w / 2.0f, 120 - src.h / 2.0f, static_cast<float>(src.w), static_cast<float>(src.h)};
            const int flip = (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
            SDL_RenderCopyExF(whole.renderer, t, &src, &dst, -c.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
            SDL_RenderPresent(whole.renderer);
            SDL_DestroyTexture(t);
        }
        EXPECT_EQ(differingPixels(*framed.surface, *whole.surface), 0) << c.what;
    }
}

TEST(FrameTexture, TileBatchesOfABorderedSheetDrawAsTheWholeSheetWould) {
    Surface sheet = frame(96, 80, 5, 7, 9, 4);
    Canvas framed, whole;
    // Cells of 16 x 16: one on the top border, one across the left border and the middle, one in
    // the middle; plain, mirrored and across the diagonal.
    const BatchQuad quads[] = {
        {32, 0, 16, 16, 20, 180, 16, 16, 0},
        {0, 24, 16, 16, 60, 180, 16, 16, BatchQuad::kFlipX},
        {0, 24, 16, 16, 100, 180, 16, 16, BatchQuad::kFlipDiagonal},
        {80, 60, 16, 16, 140, 180, 16, 16, BatchQuad::kFlipY | BatchQuad::kFlipDiagonal},
        {40, 30, 16, 16, 180, 180, 16, 16, 0},
    };
    {
        SdlDrawBackend backend(framed.renderer);
        std::shared_ptr<Texture> t = backend.createTexture(*sheet);
        backend.drawBatch(*t, Color::white(), quads, std::size(quads));
        SDL_RenderPresent(framed.renderer);
    }
    {
        // The whole sheet, each cell copied as the backend's batches do (y up, a diagonal flip is
        // a quarter turn clockwise of the cell mirrored).
        SDL_Texture* t = SDL_CreateTextureFromSurface(whole.renderer, sheet.get());
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        for (const BatchQuad& q : quads) {
            const SDL_Rect src{q.srcX, q.srcY, q.srcW, q.srcH};
            const SDL_FRect dst{q.x, 240 - q.y - q.h, q.w, q.h};
            const bool fx = q.flips & BatchQuad::kFlipX, fy = q.flips & BatchQuad::kFlipY;
            const bool diagonal = q.flips & BatchQuad::kFlipDiagonal;
            const int flip = diagonal ? (fy ? SDL_FLIP_HORIZONTAL : 0) | (fx ? 0 : SDL_FLIP_VERTICAL)
                                      : (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
            SDL_RenderCopyExF(whole.renderer, t, &src, &dst, diagonal ? 90 : 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        }
        SDL_RenderPresent(whole.renderer);
        SDL_DestroyTexture(t);
    }
    EXPECT_EQ(differingPixels(*framed.surface, *whole.surface), 0);
}

}  // namespace
}  // namespace tumblet::test
