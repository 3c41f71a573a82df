// The window loop: an SDL window on a scene, one engine frame per displayed frame, SDL events fed
// to the engine's input, and an optional PNG of the window after a given number of frames.

#include "app/tumblet/Options.h"

#include "engine/assets/Assets.h"
#include "engine/assets/DataFiles.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SdlInput.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace tumblet::app {
namespace {

/// The window size for a reference resolution: the reference itself when it fits the desktop,
/// else the largest 1/n of it that fits (1080 x 1920 on a 1080p desktop: 540 x 960).
SDL_Point windowSizeFor(Vec2 reference) {
    SDL_Rect usable{0, 0, 1280, 800};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = {0, 0, 1280, 800};
    const float fit = std::min({1.0f, 0.9f * usable.w / reference.x, 0.9f * usable.h / reference.y});
    const float scale = fit >= 1.0f ? 1.0f : 1.0f / std::ceil(1.0f / fit);
    return {std::max(1, static_cast<int>(std::lround(reference.x * scale))),
            std::max(1, static_cast<int>(std::lround(reference.y * scale)))};
}

bool writeScreenshot(SDL_Renderer* renderer, const std::string& file) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
              IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "tumblet: cannot write the screenshot %s: %s\n", file.c_str(), SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

struct SdlSession {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ~SdlSession() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

} // namespace

int runWindowed(const Options& o) {
    std::string scene = o.scene;
    if (scene == "start" && !Assets::exists("scenes/start.json")) {
        Log::line("no scene \"start\" yet: opening \"demo\"");
        scene = "demo";
    }
    SceneFile file;
    try {
        file = SceneLoader::readScene(scene);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumblet: %s\n", e.what());
        return 2;
    }

    // SDL turns SIGINT and SIGTERM into a quit event: the loop ends and everything is released.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tumblet: cannot start SDL video: %s\n", SDL_GetError());
        return 2;
    }
    SdlSession sdl;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    const SDL_Point size = windowSizeFor(file.referenceResolution);
    sdl.window = SDL_CreateWindow("Tumblet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl.window) {
        std::fprintf(stderr, "tumblet: cannot open a window: %s\n", SDL_GetError());
        return 2;
    }
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) {
        std::fprintf(stderr, "tumblet: cannot draw in the window: %s\n", SDL_GetError());
        return 2;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl.renderer, &info);
    const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;

    SdlInput input;
    // A phone may stop an app in the background without warning: the last save reaches the disk first.
    input.setLeaveForegroundHook([] { DataFiles::flush(); });
    // --input: a scripted list of events on top of the window's own (screenshots of a level in play).
    struct WindowInput : InputSource {
        SdlInput* sdl = nullptr;
        ScriptedInput* script = nullptr;
        void poll(InputState& state, int frame) override {
            sdl->poll(state, frame);
            if (script) script->poll(state, frame);
        }
    } windowInput;
    windowInput.sdl = &input;
    auto updateSize = [&](Engine& engine) {
        int ww = 0, wh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(sdl.window, &ww, &wh);
        SDL_GetRendererOutputSize(sdl.renderer, &pw, &ph);
        input.setWindowSize({static_cast<float>(ww), static_cast<float>(wh)}, {static_cast<float>(pw), static_cast<float>(ph)});
        engine.setScreenSize({static_cast<float>(pw), static_cast<float>(ph)});
    };

    int status = 0;
    {
        auto engine = std::make_unique<Engine>();
        engine->setHeadless(false);
        AudioSystem::openDevice();  // no device: one log line, and the game plays silently
        engine->random().seed(o.seed.value_or(std::random_device{}()));
        updateSize(*engine);
        engine->module<RenderSystem>().setBackend(std::make_unique<SdlBackend>(sdl.renderer));
        std::unique_ptr<ScriptedInput> script;
        if (!o.inputFile.empty()) {
            script = std::make_unique<ScriptedInput>(*engine);
            const std::string error = loadInputScript(o.inputFile, *script);
            if (!error.empty()) {
                std::fprintf(stderr, "tumblet: %s\n", error.c_str());
                return 2;
            }
            windowInput.script = script.get();
        }
        engine->setInputSource(&windowInput);
        try {
            engine->loadSceneNow(scene);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tumblet: %s\n", e.what());
            return 2;
        }

        // Screenshots step fixed 1/60 s frames, so that the same seed gives the same picture.
        const bool fixedFrames = !o.screenshot.empty();
        const int frames = fixedFrames && o.frames < 0 ? 1 : o.frames;
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        for (int frame = 0;; ++frame) {
            bool quit = false;
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) quit = true;
                else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateSize(*engine);
                else input.handle(e);
            }
            if (quit) break;
            const auto now = Clock::now();
            const double measured = std::chrono::duration<double>(now - last).count();
            last = now;
            engine->frame(fixedFrames || frame == 0 ? 1.0 / 60.0 : measured);
            const bool lastFrame = frames >= 0 && frame + 1 >= frames;
            // --screenshot-frame: the picture at that frame, and the game runs on (an online room's
            // other window still sees this one while it takes its own).
            const bool shotFrame = o.screenshotFrame > 0 ? frame + 1 == o.screenshotFrame : lastFrame;
            if (shotFrame && !o.screenshot.empty() && !writeScreenshot(sdl.renderer, o.screenshot)) status = 2;
            SDL_RenderPresent(sdl.renderer);
            if (lastFrame || engine->quitRequested()) break;
            if (!vsync && !fixedFrames) {
                // No vsync (a virtual display): hold the loop near 60 frames a second.
                const double spent = std::chrono::duration<double>(Clock::now() - now).count();
                if (spent < 1.0 / 60.0) SDL_Delay(static_cast<Uint32>((1.0 / 60.0 - spent) * 1000.0));
            }
        }
        // The engine (and the textures of its backend) goes before the renderer.
    }
    return status;
}

} // namespace tumblet::app
