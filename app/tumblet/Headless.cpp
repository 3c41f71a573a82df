#include "app/tumblet/Options.h"
#include "app/tumblet/SceneWatch.h"

#include "engine/assets/DataFiles.h"
#include "engine/assets/Dump.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/input/ScriptedInput.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace tumblet::app {

std::string loadInputScript(const std::string& file, ScriptedInput& script) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read the input script " + file;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        script.load(SceneLoader::parseJson(text, file), file);
    } catch (const std::exception& e) { return e.what(); }
    return {};
}

namespace {

/// The headless runner: the scene, `frames` frames of `dt` seconds each (paced to the wall clock
/// with --realtime), then the dump.
class HeadlessLoop final : public AppLoop {
public:
    explicit HeadlessLoop(const Options& o) : m_options(o), m_script(m_engine) {
        m_engine.setHeadless(true);
        if (o.windowWidth > 0)
            m_engine.setHeadlessScreenSize({static_cast<float>(o.windowWidth), static_cast<float>(o.windowHeight)});
        m_engine.random().seed(o.seed.value_or(1));
        m_engine.setInputSource(&m_script);
    }
    /// Reads the input script; an error message (empty on success).
    std::string open() {
        DataFiles::open();
        if (m_options.inputFile.empty()) return openWatch();
        if (std::string error = loadInputScript(m_options.inputFile, m_script); !error.empty()) return error;
        // A recorded window's run (--record): its scene, seed, window size and frame lengths, so
        // that the replay reaches the state the window did. Options given say otherwise.
        const ScriptedInput::Recording& r = m_script.recording();
        m_frameLengths = r.frames;
        if (!m_options.seed && r.seed) m_engine.random().seed(*r.seed);
        if (!m_options.sceneGiven && !r.scene.empty()) m_options.scene = r.scene;
        // The window's size, not each scene's reference resolution (unless --window says otherwise).
        if (r.window && m_options.windowWidth <= 0) m_engine.setHeadlessScreenSize(*r.window);
        if (m_options.frames < 0 && !m_frameLengths.empty()) m_options.frames = static_cast<int>(m_frameLengths.size());
        return openWatch();
    }

    bool step() override {
        if (!m_started) {
            if (!DataFiles::ready()) return true;  // the data folder still loads (in the browser)
            m_started = true;
            try {
                m_engine.loadSceneNow(m_options.scene);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tumblet: %s\n", e.what());
                m_status = 2;
                return false;
            }
            m_next = std::chrono::steady_clock::now();
        }
        const int frames = m_options.frames < 0 ? 600 : m_options.frames;
        if (m_frame >= frames || m_engine.quitRequested()) {
            if (!m_dumped) writeDump();
            return false;
        }
        // --watch: a changed file reloads the scene; the dump follows each try (a test watches it).
        if (m_watch && m_watch->poll()) m_dumpAfterReload = true;
        m_engine.frame(m_frame < static_cast<int>(m_frameLengths.size()) ? m_frameLengths[static_cast<std::size_t>(m_frame)]
                                                                         : m_options.dt);
        ++m_frame;
        if (m_watch && !m_options.dumpFile.empty() && (m_frame == 1 || m_dumpAfterReload)) {
            m_dumpAfterReload = false;
            if (!writeDump(false)) return false;
        }
        // The dump goes out after its frame, or after the last one run; a run that goes on past it
        // lets other players of an online room still see this one while they dump.
        if (!m_dumped && m_frame == m_options.dumpFrame && !writeDump()) return false;
        if (m_options.realtime)
            m_next +=
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(m_options.dt));
        return true;
    }
    int status() const override { return m_status; }
    int framesPerSecond() const override {
        return m_options.realtime ? std::max(1, static_cast<int>(1.0 / m_options.dt + 0.5)) : 0;
    }
    std::chrono::steady_clock::time_point nextStepAt() const override {
        return m_options.realtime ? m_next : std::chrono::steady_clock::time_point{};
    }

private:
    std::string openWatch() {
        if (!m_options.watch) return {};
        m_watch = SceneWatch::open(m_engine);
        return m_watch ? std::string() : std::string("--watch cannot watch the files here");
    }

    /// Writes the dump; false (status 2, the reason on standard error) when it cannot be written.
    /// With --watch it is written after each reload too, with the reloads tried and the error shown.
    bool writeDump(bool last = true) {
        if (last) m_dumped = true;
        auto doc = SceneDump::dump(m_engine);
        if (m_watch) {
            doc["reloads"] = m_watch->reloads();
            doc["overlay"] =
                m_watch->error().empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(m_watch->error());
        }
        // Written beside and renamed over, so that a reader never sees half a dump.
        const std::string temp = m_options.dumpFile + ".part";
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc.dump(1) << '\n';
        out.close();
        if (!out || std::rename(temp.c_str(), m_options.dumpFile.c_str()) != 0) {
            std::fprintf(stderr, "tumblet: cannot write the dump %s\n", m_options.dumpFile.c_str());
            m_status = 2;
            return false;
        }
        return true;
    }

    Options m_options;
    Engine m_engine;
    ScriptedInput m_script;
    bool m_started = false;
    bool m_dumped = m_options.dumpFile.empty();
    bool m_dumpAfterReload = false;
    std::vector<double> m_frameLengths;  // a recorded run's, from frame 1
    std::unique_ptr<SceneWatch> m_watch;
    int m_frame = 0;
    int m_status = 0;
    std::chrono::steady_clock::time_point m_next;
};

}  // namespace

std::unique_ptr<AppLoop> openHeadless(const Options& o) {
    auto loop = std::make_unique<HeadlessLoop>(o);
    const std::string error = loop->open();
    if (!error.empty()) {
        std::fprintf(stderr, "tumblet: %s\n", error.c_str());
        return finishedLoop(2);
    }
    return loop;
}

}  // namespace tumblet::app
