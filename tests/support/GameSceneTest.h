#pragma once
// Fixture of tests that play the shipped scenes: a fresh save record before and after each test,
// the device language English unless a test sets another, and the scenes' objects found by path.

#include "tests/support/EngineTest.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/foundation/PlayerDataManager.h"

#include <string>

namespace tumblet::test {

class GameSceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerDataManager::ResetInstanceForTests();
        savedLanguage = Application::systemLanguage();
        Application::setSystemLanguage(SystemLanguage::English);
    }
    void TearDown() override {
        Application::setSystemLanguage(savedLanguage);
        EngineTest::TearDown();
        PlayerDataManager::ResetInstanceForTests();
    }

    /// Loads a shipped scene and runs its first frame (its first-frame hooks).
    void load(const std::string& scene) {
        engine->loadSceneNow(scene);
        frames(1);
    }
    bool shown(const std::string& path) const { return at(path).activeInHierarchy(); }
    std::string label(const std::string& path) const { return at(path).getComponent<Text>()->text(); }

    SystemLanguage savedLanguage = SystemLanguage::English;
};

}  // namespace tumblet::test
