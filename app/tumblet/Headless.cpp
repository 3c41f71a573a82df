#include "app/tumblet/Options.h"

#include "engine/assets/DataFiles.h"
#include "engine/assets/Dump.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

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

namespace {

/// The headless runner: the scene, `frames` frames of `dt` seconds each (paced to the wall clock
/// with --realtime), then the dump.
class HeadlessLoop final : public AppLoop {
public:
    explicit HeadlessLoop(const Options& o) : m_options(o), m_script(m_engine) {
        m_engine.setHeadless(true);
        if (o.windowWidth > 0) m_engine.setHeadlessScreenSize({static_cast<float>(o.windowWidth), static_cast<float>(o.windowHeight)});
        m_engine.random().seed(o.seed.value_or(1));
        m_engine.setInputSource(&m_script);
    }
    /// Reads the input script; an error message (empty on success).
    std::string open() {
        DataFiles::open();
        return m_options.inputFile.empty() ? std::string() : loadInputScript(m_options.inputFile, m_script);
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
        m_engine.frame(m_options.dt);
        ++m_frame;
        // The dump goes out after its frame, or after the last one run; a run that goes on past it
        // lets other players of an online room still see this one while they dump.
        if (!m_dumped && m_frame == m_options.dumpFrame && !writeDump()) return false;
        if (m_options.realtime)
            m_next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(m_options.dt));
        return true;
    }
    int status() const override { return m_status; }
    int framesPerSecond() const override { return m_options.realtime ? std::max(1, static_cast<int>(1.0 / m_options.dt + 0.5)) : 0; }
    std::chrono::steady_clock::time_point nextStepAt() const override {
        return m_options.realtime ? m_next : std::chrono::steady_clock::time_point{};
    }

private:
    /// Writes the dump; false (status 2, the reason on standard error) when it cannot be written.
    bool writeDump() {
        m_dumped = true;
        std::ofstream out(m_options.dumpFile, std::ios::binary | std::ios::trunc);
        out << SceneDump::dump(m_engine).dump(1) << '\n';
        if (!out) {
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
    int m_frame = 0;
    int m_status = 0;
    std::chrono::steady_clock::time_point m_next;
};

} // namespace

std::unique_ptr<AppLoop> openHeadless(const Options& o) {
    auto loop = std::make_unique<HeadlessLoop>(o);
    const std::string error = loop->open();
    if (!error.empty()) {
        std::fprintf(stderr, "tumblet: %s\n", error.c_str());
        return finishedLoop(2);
    }
    return loop;
}

} // namespace tumblet::app
