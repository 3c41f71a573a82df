/*
 * Refuses --watch with a message; the null result makes WindowLoop::open() fail.
 */
#include "app/tumblet/SceneWatch.h"

#include <cstdio>

namespace tumblet::app {

std::unique_ptr<SceneWatch> SceneWatch::open(Engine&) {
    std::fprintf(stderr, "tumblet: --watch is not available in the browser\n");
    return nullptr;
}

}  // namespace tumblet::app
