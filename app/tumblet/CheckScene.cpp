// --check-scene NAME: a level author's check of a scene without running it (see SceneCheck).

#include "app/tumblet/Options.h"

#include "engine/assets/SceneCheck.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

#include <cstdio>

namespace tumblet::app {

int runCheckScene(const Options& o) {
    Engine engine;
    engine.setHeadless(true);
    std::vector<std::string> problems;
    try {
        problems = SceneCheck::run(engine, o.checkScene);
    } catch (const LoadError& e) {
        // A scene that cannot be loaded ends with 2, which keeps it apart from the 1 returned
        // below for a scene that was checked and has problems.
        std::fprintf(stderr, "tumblet: %s\n", e.what());
        return 2;
    }
    // Findings go to standard output and the load failure to standard error, so the list can be
    // piped alone.
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    if (problems.empty()) std::printf("scene \"%s\": no problems found\n", o.checkScene.c_str());
    else std::printf("scene \"%s\": %zu problem%s\n", o.checkScene.c_str(), problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 1;
}

}  // namespace tumblet::app
