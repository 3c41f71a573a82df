#include "app/tumblet/Options.h"

#include "engine/assets/Dump.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/input/ScriptedInput.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace tumblet::app {

std::string loadInputScript(const std::string& file, ScriptedInput& script) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read the input script " + file;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        script.load(SceneLoader::parseJson(text, file), file);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

int runHeadless(const Options& o) {
    Engine engine;
    engine.setHeadless(true);
    engine.random().seed(o.seed.value_or(1));
    ScriptedInput script(engine);
    if (!o.inputFile.empty()) {
        const std::string error = loadInputScript(o.inputFile, script);
        if (!error.empty()) {
            std::fprintf(stderr, "tumblet: %s\n", error.c_str());
            return 2;
        }
    }
    try {
        engine.setInputSource(&script);
        engine.loadSceneNow(o.scene);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumblet: %s\n", e.what());
        return 2;
    }
    const int frames = o.frames < 0 ? 600 : o.frames;
    // The dump goes out after its frame, or after the last one run; a run that goes on past it lets
    // other players of an online room still see this one while they dump.
    bool dumped = o.dumpFile.empty();
    auto writeDump = [&] {
        dumped = true;
        std::ofstream out(o.dumpFile, std::ios::binary | std::ios::trunc);
        out << SceneDump::dump(engine).dump(1) << '\n';
        if (!out) {
            std::fprintf(stderr, "tumblet: cannot write the dump %s\n", o.dumpFile.c_str());
            return false;
        }
        return true;
    };
    const auto frameLength = std::chrono::duration<double>(o.dt);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < frames && !engine.quitRequested(); ++i) {
        engine.frame(o.dt);
        if (!dumped && i + 1 == o.dumpFrame && !writeDump()) return 2;
        if (o.realtime) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameLength);
            std::this_thread::sleep_until(next);
        }
    }
    if (!dumped && !writeDump()) return 2;
    return 0;
}

} // namespace tumblet::app
