// The web main loop: the browser calls the step. A window steps on the page's animation frames
// (requestAnimationFrame), at most one game frame per animation frame and at most
// framesPerSecond() a second (a 120 Hz screen skips every other one): a GPU that cannot draw 60
// frames a second lowers the frame rate instead of queuing frames behind it, input arrives with
// every frame, and the engine's fixed physics step catches up on the time of a long frame as it
// does natively. The headless runner steps as fast as the page allows. At the end the loop is
// cancelled and the program exits with the status.
//
// A step may also be held back: while a save is being written to the browser's storage
// (DataFiles::holdsFrames()), the next frame waits for it, so that a frame never shows a score the
// storage does not hold yet.
//
// The page sent to the background (another tab or app, the screen off: the page's visibilitychange
// to hidden, or pagehide) calls tumblet_web_background(): the app hears that it is about to enter
// the background, as a phone's window tells it natively, and steps one frame at once so that the
// game pauses before the page stops (a hidden page gets no animation frames). Focus events alone do
// not do: a phone's page may be hidden without ever having had the focus, and a window that never
// had it does not count its losing it.

#include "app/tumblet/AppLoop.h"

#include "engine/assets/DataFiles.h"

#include <SDL.h>
#include <emscripten.h>

// The page's packs (web/index.html): 1 when the scene's packs are in the file system; else the
// page starts fetching them (a bar shows their progress) and this says 0 until they are in. No
// page (node): every file is the host's.
// clang-format off
EM_JS(int, tumblet_scene_files_ready, (const char* name), {
    var packs = Module.tumbletPacks;
    return !packs ? 1 : (packs.ready(UTF8ToString(name)) ? 1 : 0);
});
// clang-format on

namespace tumblet::app {

bool sceneFilesReady(const std::string& name) { return tumblet_scene_files_ready(name.c_str()) != 0; }

namespace {

struct Running {
    std::unique_ptr<AppLoop> loop;
    std::function<int(int)> atEnd;
    double minInterval = 0;  // ms between two steps; 0: every call
    double lastStep = -1e9;
};

// The windowed loop running now, for the page's background hook; null before and after it.
Running* g_window = nullptr;

void finish(Running* running) {
    if (g_window == running) g_window = nullptr;
    emscripten_cancel_main_loop();
    const int status = running->loop->status();
    running->loop.reset();
    const int code = running->atEnd(status);
    delete running;
    emscripten_force_exit(code);
}

void stepOnce(void* arg) {
    auto* running = static_cast<Running*>(arg);
    if (running->minInterval > 0) {
        const double now = emscripten_get_now();
        // Animation frames come at the display's rate, with some jitter: a frame a little early
        // for 60 a second still counts (2 ms of slack), else a 60 Hz display would skip frames.
        if (now - running->lastStep < running->minInterval - 2.0) return;
        if (DataFiles::holdsFrames()) return;
        running->lastStep = now;
    }
    if (!running->loop->step()) finish(running);
}

}  // namespace

int runLoop(std::unique_ptr<AppLoop> loop, const std::function<int(int)>& atEnd) {
    const int fps = loop->framesPerSecond();
    auto* running = new Running{std::move(loop), atEnd};
    if (fps > 0) {
        running->minInterval = 1000.0 / fps;
        g_window = running;
        // fps 0: on the browser's animation frames.
        emscripten_set_main_loop_arg(&stepOnce, running, 0, 1);  // does not return
        return 0;
    }
    emscripten_set_main_loop_arg(&stepOnce, running, 0, 0);
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    emscripten_exit_with_live_runtime();  // does not return either
    return 0;
}

}  // namespace tumblet::app

extern "C" EMSCRIPTEN_KEEPALIVE void tumblet_web_background() {
    using namespace tumblet::app;
    Running* running = g_window;
    if (!running) return;
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&e);  // the event watch flushes the saves; the next step's input reads it
    // A frame that waits for a save to be stored stays held: the event is read by the next one.
    if (tumblet::DataFiles::holdsFrames()) return;
    running->lastStep = emscripten_get_now();
    if (!running->loop->step()) finish(running);
}
