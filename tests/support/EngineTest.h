#pragma once
// Shared test fixture: a fresh headless engine, a scripted input source, an empty log, and a
// temporary data folder; assets come from the project's assets/ unless a test points elsewhere.

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/input/ScriptedInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tumblet::test {

class EngineTest : public ::testing::Test {
public:
    /// The fixtures folder of the tests (tests/fixtures).
    static std::filesystem::path fixtures();

protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs `n` frames of `dt` seconds.
    void frames(int n, double dt = 0.02);
    /// Lines of the log that contain `needle`.
    std::vector<std::string> logLinesWith(const std::string& needle) const;
    /// The object at a path of names from a root ("Canvas/Score"), active or not; throws if none.
    GameObject& at(const std::string& path) const;
    /// Clicks a UI element as a player would: press on its centre at the next frame, release at the
    /// one after; runs both frames.
    void click(const std::string& path);
    /// Writes a file under the test's own assets folder (and switches Assets::root to it).
    void writeAsset(const std::string& name, const std::string& text);
    std::unique_ptr<Engine> engine;
    std::unique_ptr<ScriptedInput> script;
    std::filesystem::path tempDir;
    std::filesystem::path savedAssets;
};

/// A fresh empty folder under the system's temporary folder.
std::filesystem::path makeTempDir(const std::string& prefix);

/// The whole text of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& file);

/// Runs the game executable with `args` and a data folder `dir`/data made afresh, with
/// standard output kept in `dir`/out.txt and standard error in `dir`/err.txt; returns its exit status.
int runGame(const std::filesystem::path& dir, const std::string& args);

}  // namespace tumblet::test
