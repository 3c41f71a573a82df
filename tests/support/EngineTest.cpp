/*
 * Runs each test against its own engine, whose frames advance only when the test asks for them.
 * SetUp notes the assets root and moves the data folder into a temporary one; TearDown takes
 * things down in an order that matters and puts the assets root back. Tests find objects by path
 * with at, and click uses it to plan pointer events for the coming frames.
 */
#include "tests/support/EngineTest.h"

#include "engine/assets/DataFiles.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UiSystem.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>

namespace tumblet::test {

std::filesystem::path makeTempDir(const std::string& prefix) {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto p = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
        // create_directory returns false when the folder already exists, so a name in use leads to
        // another random number, up to 100 times.
        if (std::filesystem::create_directory(p)) return p;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int runGame(const std::filesystem::path& dir, const std::string& args) {
    std::error_code ec;
    std::filesystem::remove_all(dir / "data", ec);
    // The shell splits this string, so args can carry several options, and dir must contain no
    // spaces.
    const std::string cmd = std::string(TUMBLET_BINARY_DIR) + "/app/tumblet/tumblet " + args + " --data-dir " +
                            (dir / "data").string() + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    // A process ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EngineTest::SetUp() {
    savedAssets = Assets::root();
    tempDir = makeTempDir("tumblet-test");
    DataFolder::set(tempDir / "data");
    std::filesystem::create_directories(tempDir / "data");
    Log::clear();
    Log::setEcho(false);
    engine = std::make_unique<Engine>();
    script = std::make_unique<ScriptedInput>(*engine);
    engine->setInputSource(script.get());
}

void EngineTest::TearDown() {
    // The engine was given a raw pointer to the script, so it must go first.
    engine.reset();
    script.reset();
    Assets::setRoot(savedAssets);
    DataFiles::flush();  // no save lands in the folder after it is gone
    std::error_code ec;
    std::filesystem::remove_all(tempDir, ec);
    Log::setEcho(true);
}

void EngineTest::frames(int n, double dt) {
    for (int i = 0; i < n; ++i) engine->frame(dt);
}

std::vector<std::string> EngineTest::logLinesWith(const std::string& needle) const {
    std::vector<std::string> out;
    for (const auto& l : Log::lines())
        if (l.find(needle) != std::string::npos) out.push_back(l);
    return out;
}

GameObject& EngineTest::at(const std::string& path) const {
    Transform* t = nullptr;
    std::size_t start = 0;
    for (;;) {
        // For "Canvas/Score" the first round takes "Canvas" and moves start to 7; the second finds
        // no slash and returns "Score".
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Transform* next = nullptr;
        if (!t) {
            for (GameObject* r : engine->roots())
                if (r->name() == part) next = &r->transform();
        } else {
            next = t->find(part);
        }
        if (!next) throw std::runtime_error("no object " + path);
        t = next;
        if (slash == std::string::npos) return t->gameObject();
        start = slash + 1;
    }
}

void EngineTest::click(const std::string& path) {
    engine->module<UiSystem>().layout();  // positions as they will be drawn
    const Vec2 p = at(path).transform().position().xy();
    // At frame count 10 the press is planned for frame 11 and the release for 12, which are the
    // two frames run below.
    const int next = engine->time().frameCount + 1;
    script->pointer(next, PointerAction::Down, p);
    script->pointer(next + 1, PointerAction::Up, p);
    frames(2);
}

void EngineTest::writeAsset(const std::string& name, const std::string& text) {
    const auto root = tempDir / "assets";
    const auto path = root / name;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(path, std::ios::binary) << text;
    Assets::setRoot(root);
}

std::filesystem::path EngineTest::fixtures() { return TUMBLET_TEST_FIXTURES; }

}  // namespace tumblet::test
