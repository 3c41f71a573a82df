#pragma once
// Fixture of the app-frame tests: the shipped scenes (tests/support/GameSceneTest.h) with a fresh
// settings file too, and keys driven as a player does.

#include "tests/support/GameSceneTest.h"

#include "engine/core/Transform.h"
#include "game/phone/AppSettings.h"

namespace phone_test {

using namespace tumblet;

class PhoneTest : public test::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        AppSettings::reload();
    }
    void TearDown() override {
        GameSceneTest::TearDown();
        AppSettings::reload();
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
};

}  // namespace phone_test
