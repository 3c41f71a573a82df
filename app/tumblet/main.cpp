// The game executable: a window on the title scene, or the headless runner (--headless).

#include "app/tumblet/Options.h"
#include "engine/core/Application.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    tumblet::app::Options options;
    const std::string error = tumblet::app::parseOptions(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "tumblet: %s\n%s", error.c_str(), tumblet::app::usage());
        return 2;
    }
    if (options.help) {
        std::fputs(tumblet::app::usage(), stdout);
        return 0;
    }
    tumblet::app::applyGlobalOptions(options);
    // What runs threads of its own (the message client's I/O thread) stops and joins them
    // before the process ends.
    const auto atEnd = [](int status) {
        tumblet::Application::shutdown();
        return status;
    };
#ifdef TUMBLET_WEB_PAGE
    // The page's game only opens its window: the level authors' tools, the class list and the
    // headless runner are left out of the code every player downloads (the node build has them).
    if (!options.exportTiledProject.empty() || !options.checkScene.empty() || !options.checkMap.empty() ||
        !options.mapFile.empty() || options.listClasses || options.headless) {
        std::fprintf(stderr, "tumblet: the page opens the game's window only\n");
        return 2;
    }
    return tumblet::app::runLoop(tumblet::app::openWindowed(options), atEnd);
#else
    if (!options.exportTiledProject.empty()) return tumblet::app::runExportTiledProject(options, argv[0]);
    if (const std::string mapError = tumblet::app::resolveMapOption(options); !mapError.empty()) {
        std::fprintf(stderr, "tumblet: %s\n", mapError.c_str());
        return 2;
    }
    if (!options.checkScene.empty()) return atEnd(tumblet::app::runCheckScene(options));
    if (options.listClasses) return atEnd(tumblet::app::runListClasses());
    return tumblet::app::runLoop(options.headless ? tumblet::app::openHeadless(options) : tumblet::app::openWindowed(options),
                                 atEnd);
#endif
}
