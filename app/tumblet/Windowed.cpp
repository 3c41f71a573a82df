#include "app/tumblet/Options.h"

#include <cstdio>

namespace tumblet::app {

// Replaced by the SDL window loop.
int runWindowed(const Options& o) {
    std::fprintf(stderr, "tumblet: no window backend in this build; use --headless\n");
    return 2;
}

} // namespace tumblet::app
