// Drawing cost of the engine against plain SDL on the same renderer: 1000 textured, tinted quads
// and 20 text textures a frame. The engine's frame includes sorting the renderers, projecting them
// through the camera, laying out the canvas and drawing the labels from their cached textures.
//
// Runs on SDL's dummy video driver (software rendering, no display needed) unless SDL_VIDEODRIVER
// says otherwise; under Xvfb set SDL_FRAMEBUFFER_ACCELERATION=0.

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Fonts.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlDrawBackend.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tumblet;

constexpr int kWidth = 540, kHeight = 960, kQuads = 1000, kLabels = 20;
// Wider than the 13-pixel column step of quadCenter(), so neighbours in a row overlap by 11 pixels
// and blend over each other; rows are 34 pixels apart and stay clear.
constexpr float kQuadPixels = 24;

/// Where quad i sits (screen pixels, origin lower left) and its tint.
Vec2 quadCenter(int i) { return {12.0f + (i % 40) * 13.0f, 40.0f + (i / 40) * 34.0f}; }
// The channels cycle with periods 7, 5 and 3, so the tints repeat only after 105 quads, and each
// channel stays within 0.3 to 1. Quad 8 has remainders 1, 3 and 2, which gives about (0.42, 0.83,
// 1).
Color quadColor(int i) { return {0.3f + 0.7f * (i % 7) / 6.0f, 0.3f + 0.7f * (i % 5) / 4.0f, 0.3f + 0.7f * (i % 3) / 2.0f, 1}; }
std::string labelText(int i) { return "Label " + std::to_string(i) + " 标签"; }
// Centres run down the screen in 40-pixel steps, from y = 930 for label 0 to y = 170 for label 19,
// measured from the lower edge.
Vec2 labelCenter(int i) { return {kWidth * 0.5f, kHeight - 30.0f - i * 40.0f}; }

// Surfaces, textures and label rectangles are made before the loop, so an iteration times only the
// clear, the copies, the flush and the present.
void BM_RawSdlDraw(benchmark::State& state) {
    SDL_Renderer* r = bench::dummyWindow(kWidth, kHeight).renderer;
    SDL_Surface* shape = Sprite::rasterShape("circle", 128);
    SDL_Texture* quad = SDL_CreateTextureFromSurface(r, shape);
    SDL_FreeSurface(shape);
    SDL_SetTextureBlendMode(quad, SDL_BLENDMODE_BLEND);
    TTF_Font* font = FontLibrary::instance().font(TextScript::Han, 28);
    std::vector<SDL_Texture*> texts;
    std::vector<SDL_FRect> textRects;
    for (int i = 0; i < kLabels; ++i) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, labelText(i).c_str(), SDL_Color{255, 255, 255, 255});
        texts.push_back(SDL_CreateTextureFromSurface(r, s));
        // The text is rendered white, so this modulation alone gives its colour. It is texture
        // state that lasts, so once per label is enough.
        SDL_SetTextureColorMod(texts.back(), 255, 240, 200);
        const Vec2 c = labelCenter(i);
        // SDL measures y downwards from the top, hence the flip: label 0 at y = 930 is centred 30
        // pixels below the top edge. The surface's size must be read before it is freed.
        textRects.push_back({c.x - s->w / 2.0f, kHeight - c.y - s->h / 2.0f, static_cast<float>(s->w), static_cast<float>(s->h)});
        SDL_FreeSurface(s);
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 30, 34, 51, 255);
        SDL_RenderClear(r);
        for (int i = 0; i < kQuads; ++i) {
            const Vec2 c = quadCenter(i);
            const Color col = quadColor(i);
            // All quads share one texture, so the tint has to be set again before each copy. The
            // casts truncate: 0.3 becomes 76.
            SDL_SetTextureColorMod(quad, static_cast<Uint8>(col.r * 255), static_cast<Uint8>(col.g * 255),
                                   static_cast<Uint8>(col.b * 255));
            // Turns a centre into SDL's upper-left corner: quad 0 at (12, 40) lands at (0, 908).
            const SDL_FRect dst{c.x - kQuadPixels / 2, kHeight - c.y - kQuadPixels / 2, kQuadPixels, kQuadPixels};
            SDL_RenderCopyF(r, quad, nullptr, &dst);
        }
        for (int i = 0; i < kLabels; ++i) SDL_RenderCopyF(r, texts[i], nullptr, &textRects[i]);
        // BM_EngineDraw ends its iterations with the same flush and present, so both sides carry
        // that cost.
        SDL_RenderFlush(r);
        SDL_RenderPresent(r);
    }
    // The renderer outlives this function and is shared with the other benchmark, so the textures
    // are released here.
    for (SDL_Texture* t : texts) SDL_DestroyTexture(t);
    SDL_DestroyTexture(quad);
}
BENCHMARK(BM_RawSdlDraw)->Unit(benchmark::kMicrosecond);

void BM_EngineDraw(benchmark::State& state) {
    SDL_Renderer* r = bench::dummyWindow(kWidth, kHeight).renderer;
    // The inner block destroys the engine before the log is turned on again, so its teardown is
    // silenced too.
    Log::setSilenced(true);
    {
        Engine engine;
        engine.setHeadless(false);
        engine.setScreenSize({kWidth, kHeight});
        engine.module<RenderSystem>().setBackend(std::make_unique<SdlDrawBackend>(r));
        GameObject& cam = engine.createObject("Camera");
        cam.transform().setPosition({0, 0, -10});
        Camera& camera = cam.addComponent<Camera>();
        // The size is half the view's height: 960 pixels give 4.8 units.
        camera.setOrthographicSize(kHeight / 2.0f / 100.0f);  // 100 pixels a world unit
        camera.backgroundColor = {30 / 255.0f, 34 / 255.0f, 51 / 255.0f, 1};
        const Sprite circle = Sprite::named("shape:circle");
        for (int i = 0; i < kQuads; ++i) {
            GameObject& g = engine.createObject("Quad");
            const Vec2 c = quadCenter(i);
            // Moves the origin from the lower left corner to the screen's centre, then scales to
            // units: quad 0 at (12, 40) becomes (-2.58, -4.4).
            g.transform().setPosition({(c.x - kWidth / 2.0f) / 100.0f, (c.y - kHeight / 2.0f) / 100.0f, 0});
            auto& sr = g.addComponent<SpriteRenderer>();
            sr.sprite = circle;
            sr.size = {kQuadPixels / 100.0f, kQuadPixels / 100.0f};
            sr.setColor(quadColor(i));
        }
        GameObject& canvas = engine.createObject("Canvas");
        // Equal to the screen size, so the labels can be laid out in the pixel values of
        // labelCenter().
        canvas.addComponent<Canvas>().referenceResolution = {kWidth, kHeight};
        for (int i = 0; i < kLabels; ++i) {
            GameObject& g = engine.createObject("Label", &canvas.transform());
            auto& rt = g.addComponent<RectTransform>();
            // Offset from the canvas centre: label 0 at (270, 930) becomes (0, 450).
            rt.anchoredPosition = labelCenter(i) - Vec2{kWidth / 2.0f, kHeight / 2.0f};
            rt.sizeDelta = {400, 40};
            auto& t = g.addComponent<Text>();
            t.setText(labelText(i));
            t.setFontSize(28);
            t.alignment = TextAnchor::MiddleCenter;
            t.setColor({1, 240 / 255.0f, 200 / 255.0f, 1});
        }
        engine.frame(1.0 / 60);  // rasterises the labels once
        for (auto _ : state) {
            engine.frame(1.0 / 60);
            SDL_RenderFlush(r);
            SDL_RenderPresent(r);
        }
    }
    Log::setSilenced(false);
}
BENCHMARK(BM_EngineDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
