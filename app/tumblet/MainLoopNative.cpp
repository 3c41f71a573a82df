// The native main loop: a plain loop over the steps, waiting between them where the app asks.

#include "app/tumblet/AppLoop.h"

#include <thread>

namespace tumblet::app {

bool sceneFilesReady(const std::string&) { return true; }

int runLoop(std::unique_ptr<AppLoop> loop, const std::function<int(int)>& atEnd) {
    while (loop->step()) {
        const auto next = loop->nextStepAt();
        if (next > std::chrono::steady_clock::now()) std::this_thread::sleep_until(next);
    }
    const int status = loop->status();
    loop.reset();
    return atEnd(status);
}

}  // namespace tumblet::app
