#pragma once
// Fixture of the app-frame tests: the shipped scenes, a fresh save record and settings file, the
// device language English unless a test sets another, and keys and pointer driven as a player does.

#include "tests/support/EngineTest.h"

#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/phone/AppSettings.h"

#include <string>

namespace phone_test {

using namespace tumblet;

class PhoneTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerDataManager::ResetInstanceForTests();
        AppSettings::reload();
        savedLanguage = Application::systemLanguage();
        Application::setSystemLanguage(SystemLanguage::English);
    }
    void TearDown() override {
        Application::setSystemLanguage(savedLanguage);
        EngineTest::TearDown();
        PlayerDataManager::ResetInstanceForTests();
        AppSettings::reload();
    }

    /// Loads a shipped scene and runs its first frame.
    void load(const std::string& scene) {
        engine->loadSceneNow(scene);
        frames(1);
    }
    /// Presses and releases a key over two frames.
    void key(Key k) {
        const int next = engine->time().frameCount + 1;
        script->key(next, k, true);
        script->key(next + 1, k, false);
        frames(2);
    }
    /// Runs frames until a pending scene load has been applied.
    void settle(int n = 3) { frames(n); }
    bool shown(const std::string& path) const { return at(path).activeInHierarchy(); }
    std::string label(const std::string& path) const { return at(path).getComponent<Text>()->text(); }

    SystemLanguage savedLanguage = SystemLanguage::English;
};

} // namespace phone_test
