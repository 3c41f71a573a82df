// The web main loop: the page calls the step, 60 times a second for a window (a main loop timed by
// the page, which keeps drawing where animation frames are held back, e.g. a headless browser), as
// fast as the page allows for the headless runner. At the end the loop is cancelled and the program
// exits with the status.

#include "app/tumblet/AppLoop.h"

#include <emscripten.h>

namespace tumblet::app {
namespace {

struct Running {
    std::unique_ptr<AppLoop> loop;
    std::function<int(int)> atEnd;
};

void stepOnce(void* arg) {
    auto* running = static_cast<Running*>(arg);
    if (running->loop->step()) return;
    emscripten_cancel_main_loop();
    const int status = running->loop->status();
    running->loop.reset();
    const int code = running->atEnd(status);
    delete running;
    emscripten_force_exit(code);
}

} // namespace

int runLoop(std::unique_ptr<AppLoop> loop, const std::function<int(int)>& atEnd) {
    const int fps = loop->framesPerSecond();
    auto* running = new Running{std::move(loop), atEnd};
    if (fps > 0) {
        emscripten_set_main_loop_arg(&stepOnce, running, fps, 1);  // does not return
        return 0;
    }
    emscripten_set_main_loop_arg(&stepOnce, running, 0, 0);
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    emscripten_exit_with_live_runtime();  // does not return either
    return 0;
}

} // namespace tumblet::app
