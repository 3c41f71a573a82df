// The window loop: an SDL window on a scene, one engine frame per displayed frame (one step of
// AppLoop), SDL events fed to the engine's input, and an optional PNG of the window after a given
// number of frames. Frames are paced by the display's vsync where presenting waits for it, else by
// the loop itself at 60 a second.

#include "app/tumblet/Options.h"
#include "app/tumblet/PresentPacing.h"
#include "app/tumblet/SceneWatch.h"

#include "engine/assets/Assets.h"
#include "engine/assets/DataFiles.h"
#include "engine/assets/Dump.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/ScriptedInput.h"
#include "engine/input/SdlInput.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlDrawBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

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

/// The window's renderer: SDL's OpenGL ES 2 renderer where the system has one, as on phones and in
/// the browser, else the first accelerated one, else software. The ES renderer compiles each shader
/// program when something first needs it, where the desktop OpenGL renderer compiles all of them
/// (a dozen, most for video formats the game never draws) when it opens: without a GPU, under
/// Mesa's llvmpipe, that is 3 to 4 MB of the process's own memory. A renderer named in
/// SDL_RENDER_DRIVER is left to SDL.
SDL_Renderer* createRenderer(SDL_Window* window) {
    const Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* renderer = nullptr;
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n && !renderer; ++i) {
            SDL_RendererInfo info{};
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::string_view(info.name) == "opengles2")
                renderer = SDL_CreateRenderer(window, i, flags);
        }
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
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

/// --input: a scripted list of events on top of the window's own (screenshots of a level in play).
struct WindowInput : InputSource {
    SdlInput* sdl = nullptr;
    ScriptedInput* script = nullptr;
    void poll(InputState& state, int frame) override {
        sdl->poll(state, frame);
        if (script) script->poll(state, frame);
    }
};

/// The window loop: open() makes the window, the renderer and the engine; each step feeds SDL's
/// events to the engine's input and runs one engine frame per displayed frame. The scene opens in
/// the first step that finds the data folder ready.
class WindowLoop final : public AppLoop {
public:
    explicit WindowLoop(const Options& o) : m_options(o) {}

    /// Opens everything; false (the reason on standard error) when something cannot be opened.
    bool open() {
        SceneFile file;
        if (!readScene(file) || !openWindow(file.referenceResolution) || !openRenderer()) return false;
        const unsigned seed = m_options.seed.value_or(std::random_device{}());
        openEngine(seed);
        if (!connectInput(seed)) return false;
        if (m_options.watch && !(m_watch = SceneWatch::open(*m_engine))) return false;
        // In the browser a scene's files come when it is first opened: its load waits for them.
        m_engine->setSceneGate(&sceneFilesReady);
        DataFiles::open();
        // Screenshots step fixed 1/60 s frames, so that the same seed gives the same picture.
        m_fixedFrames = !m_options.screenshot.empty();
        m_frames = m_fixedFrames && m_options.frames < 0 ? 1 : m_options.frames;
        return true;
    }

    bool step() override {
        using Clock = std::chrono::steady_clock;
        bool quit = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) quit = true;
            else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateSize();
            else m_input->handle(e);
        }
        if (quit) return finish();
        if (!m_started) {
            if (!DataFiles::ready()) return true;  // the data folder still loads (in the browser)
            m_started = true;
            try {
                m_engine->loadSceneNow(m_scene);
            } catch (const std::exception& ex) {
                std::fprintf(stderr, "tumblet: %s\n", ex.what());
                m_status = 2;
                return false;
            }
        }
        const auto now = Clock::now();
        const double measured = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        // The first frame's interval holds the opening; screenshot runs step unpaced on purpose.
        if (m_frame > 0 && !m_fixedFrames && m_pacing->frameTook(measured))
            Log::format(
                "presenting does not wait for the display (a median frame of {:.2f} ms): the game holds its "
                "frames near 60 a second",
                m_pacing->median() * 1000.0);
        if (m_watch) m_watch->poll();
        const double dt = m_fixedFrames || m_frame == 0 ? 1.0 / 60.0 : measured;
        m_engine->frame(dt);
        if (m_recorder) m_recorder->frameRan(dt);
        if (m_watch) m_engine->module<RenderSystem>().drawNotice(m_watch->error());
        const bool lastFrame = m_frames >= 0 && m_frame + 1 >= m_frames;
        // --screenshot-frame: the picture at that frame, and the game runs on (an online room's
        // other window still sees this one while it takes its own).
        const bool shotFrame = m_options.screenshotFrame > 0 ? m_frame + 1 == m_options.screenshotFrame : lastFrame;
        ++m_frame;
        if (shotFrame && !m_options.screenshot.empty() && !writeScreenshot(m_sdl->renderer, m_options.screenshot)) m_status = 2;
        SDL_RenderPresent(m_sdl->renderer);
        if (m_glFlush) m_glFlush();
        if (lastFrame || m_engine->quitRequested()) return finish();
        // No vsync (a virtual display), or presents that do not wait for it (no display at all):
        // the native loop holds the steps near 60 frames a second.
        m_next = m_pacing->gamePaces() && !m_fixedFrames
                     ? now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0))
                     : Clock::time_point{};
        return true;
    }
    int status() const override { return m_status; }
    std::chrono::steady_clock::time_point nextStepAt() const override { return m_next; }

private:
    /// The scene to open (the demo while there is no "start" scene) and its file, which gives the
    /// window its reference size.
    bool readScene(SceneFile& file) {
        m_scene = m_options.scene;
        if (m_scene == "start" && !Assets::exists("scenes/start.json")) {
            Log::line("no scene \"start\" yet: opening \"demo\"");
            m_scene = "demo";
        }
        try {
            file = SceneLoader::readScene(m_scene);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tumblet: %s\n", e.what());
            return false;
        }
        return true;
    }

    /// SDL's video and the window: --window's size, else the scene's reference size fitted to the desktop.
    bool openWindow(Vec2 referenceResolution) {
        // SDL turns SIGINT and SIGTERM into a quit event: the loop ends and everything is released.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "tumblet: cannot start SDL video: %s\n", SDL_GetError());
            return false;
        }
        m_sdl = std::make_unique<SdlSession>();
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        // SDL batches drawing calls unless a renderer is picked by name or index, which the window
        // does (createRenderer); the game draws through SDL only, so batching stays on.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        // SDL's OpenGL renderer keeps its shader programs (about 9 MB of the process's own memory
        // under Mesa's llvmpipe): without them every picture of a scene loaded after the first drew
        // as a plain box of its tint.
        // Pictures are drawn in order, never depth-tested: a window-sized depth buffer (SDL asks
        // for one by default; 8 MB at 1080 x 1920 in the process without a GPU) would go unused.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        const SDL_Point size = m_options.windowWidth > 0 ? SDL_Point{m_options.windowWidth, m_options.windowHeight}
                                                         : windowSizeFor(referenceResolution);
        m_sdl->window = SDL_CreateWindow("Tumblet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!m_sdl->window) {
            std::fprintf(stderr, "tumblet: cannot open a window: %s\n", SDL_GetError());
            return false;
        }
        return true;
    }

    /// The renderer (OpenGL ES 2 or another accelerated one with vsync, else software:
    /// createRenderer) and how frames are paced on it.
    bool openRenderer() {
        m_sdl->renderer = createRenderer(m_sdl->window);
        if (!m_sdl->renderer) {
            std::fprintf(stderr, "tumblet: cannot draw in the window: %s\n", SDL_GetError());
            return false;
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(m_sdl->renderer, &info);
        SDL_DisplayMode mode{};
        const int refreshRate = SDL_GetWindowDisplayMode(m_sdl->window, &mode) == 0 ? mode.refresh_rate : 0;
        m_pacing.emplace((info.flags & SDL_RENDERER_PRESENTVSYNC) != 0, refreshRate);
#ifndef __EMSCRIPTEN__
        // Where the window is a buffer that no display shows (SDL's offscreen driver: an EGL
        // pbuffer), a present swaps nothing and so flushes nothing either: the driver would keep
        // every frame's drawing commands queued, hundreds of KB a frame. A flush after each present
        // has it draw them; where the present did flush, it finds nothing to do. With no display
        // the present waits for nothing at all, so the loop waits for each frame's drawing
        // (glFinish): frames stepped faster than the driver's threads draw them (the unpaced
        // first frames, screenshot runs) would otherwise queue, and the driver keeps the memory of
        // every frame it ever had queued, 30 to 50 MB in a 1080 x 1920 window.
        if (info.name && std::string_view(info.name).starts_with("opengl")) {
            const char* video = SDL_GetCurrentVideoDriver();
            const bool noDisplay = video && std::string_view(video) == "offscreen";
            m_glFlush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress(noDisplay ? "glFinish" : "glFlush"));
        }
#endif
        return true;
    }

    /// SDL's input and the engine on the window: sound, the seed, the screen size and the drawing backend.
    void openEngine(unsigned seed) {
        m_input = std::make_unique<SdlInput>();
        // A phone may stop an app in the background without warning: the last save reaches the disk first.
        m_input->setLeaveForegroundHook([] { DataFiles::flush(); });
        m_windowInput.sdl = m_input.get();

        m_engine = std::make_unique<Engine>();
        m_engine->setHeadless(false);
        AudioSystem::openDevice();  // no device: one log line, and the game plays silently
        m_engine->random().seed(seed);
        updateSize();
        m_engine->module<RenderSystem>().setBackend(std::make_unique<SdlDrawBackend>(m_sdl->renderer));
    }

    /// What the engine reads its input from: the window, with --input's script on top of it, and
    /// --record's recorder in front of both.
    bool connectInput(unsigned seed) {
        if (!m_options.inputFile.empty()) {
            m_script = std::make_unique<ScriptedInput>(*m_engine);
            const std::string error = loadInputScript(m_options.inputFile, *m_script);
            if (!error.empty()) {
                std::fprintf(stderr, "tumblet: %s\n", error.c_str());
                return false;
            }
            m_windowInput.script = m_script.get();
        }
        m_engine->setInputSource(&m_windowInput);
        if (!m_options.recordFile.empty()) {
            // --record: everything the window hands the engine, replayed by --headless --input.
            m_recorder = std::make_unique<InputRecorder>(m_windowInput, *m_engine);
            m_recorder->setScene(m_scene);
            m_recorder->setSeed(seed);
            m_engine->setInputSource(m_recorder.get());
        }
        return true;
    }

    /// The end of the run: the recording and the dump of the state it reached; false (the loop ends).
    bool finish() {
        auto save = [&](const std::string& file, const std::string& text, const char* what) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text << '\n';
            if (!out) {
                std::fprintf(stderr, "tumblet: cannot write the %s %s\n", what, file.c_str());
                m_status = 2;
            }
        };
        if (m_recorder) save(m_options.recordFile, m_recorder->script().dump(), "recording");
        if (!m_options.dumpFile.empty() && m_started) save(m_options.dumpFile, SceneDump::dump(*m_engine).dump(1), "dump");
        return false;
    }

    void updateSize() {
        if (!m_engine) return;
        int ww = 0, wh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(m_sdl->window, &ww, &wh);
        SDL_GetRendererOutputSize(m_sdl->renderer, &pw, &ph);
        m_input->setWindowSize({static_cast<float>(ww), static_cast<float>(wh)},
                               {static_cast<float>(pw), static_cast<float>(ph)});
        m_engine->setScreenSize({static_cast<float>(pw), static_cast<float>(ph)});
    }

    Options m_options;
    std::string m_scene;
    // Destroyed in the reverse order: the engine (and the textures of its backend) before the
    // renderer, the window and SDL.
    std::unique_ptr<SdlSession> m_sdl;
    std::unique_ptr<SdlInput> m_input;
    WindowInput m_windowInput;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<ScriptedInput> m_script;
    std::unique_ptr<InputRecorder> m_recorder;
    std::unique_ptr<SceneWatch> m_watch;
    std::optional<PresentPacing> m_pacing;
    void (*m_glFlush)() = nullptr;  // the renderer's glFlush (glFinish with no display), for OpenGL renderers
    bool m_fixedFrames = false;
    int m_frames = -1;
    int m_frame = 0;
    bool m_started = false;
    int m_status = 0;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_next;
};

}  // namespace

std::unique_ptr<AppLoop> openWindowed(const Options& o) {
    auto loop = std::make_unique<WindowLoop>(o);
    if (!loop->open()) return finishedLoop(2);
    return loop;
}

}  // namespace tumblet::app
