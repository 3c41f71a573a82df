#include "tests/support/EngineTest.h"

#include "engine/core/Log.h"

#include <fstream>
#include <random>

namespace tumblet::test {

std::filesystem::path makeTempDir(const std::string& prefix) {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto p = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) return p;
    }
    throw std::runtime_error("cannot create a temporary folder");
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
    engine.reset();
    script.reset();
    Assets::setRoot(savedAssets);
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

void EngineTest::writeAsset(const std::string& name, const std::string& text) {
    const auto root = tempDir / "assets";
    const auto path = root / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    Assets::setRoot(root);
}

std::filesystem::path EngineTest::fixtures() { return TUMBLET_TEST_FIXTURES; }

} // namespace tumblet::test
