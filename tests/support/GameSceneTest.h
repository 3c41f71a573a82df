#pragma once
// Fixture of tests that play the shipped scenes: a fresh save record before and after each test,
// the device language English unless a test sets another, and the scenes' objects found by path.
// The networked scenes talk to endpoints of the test's own: the online room to a loopback port the
// system picked for this test (nothing answers there, so the game serves the room itself on it),
// the message client to a loopback port held bound and closed for the test, so that no server of
// another process on the default addresses is joined or disturbed.

#include "tests/support/EngineTest.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/net/RoomService.h"
#include "engine/ui/Text.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/net/NetSettings.h"

#include <asio.hpp>

#include <string>

namespace tumblet::test {

class GameSceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerDataManager::ResetInstanceForTests();
        savedLanguage = Application::systemLanguage();
        Application::setSystemLanguage(SystemLanguage::English);
#ifndef __EMSCRIPTEN__
        // Under node (the web build's tests) the host's sockets are not there to bind: the scenes
        // keep their default endpoints, where nothing answers.
        ownEndpoints();
#endif
    }
    void TearDown() override {
        RoomSettings::clearServerOverride();
        net::clearServerOverride();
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

private:
    void ownEndpoints() {
        const auto loopback = asio::ip::address_v4::loopback();
        {
            asio::ip::tcp::acceptor probe(m_io, asio::ip::tcp::endpoint(loopback, 0));
            RoomSettings::setServerOverride("127.0.0.1", probe.local_endpoint().port());
        }
        // Bound and never listening: a connect there is refused, and no other process can take it.
        m_closed.open(asio::ip::tcp::v4());
        m_closed.bind(asio::ip::tcp::endpoint(loopback, 0));
        net::setServerOverride("127.0.0.1", m_closed.local_endpoint().port());
    }
    asio::io_context m_io;
    asio::ip::tcp::socket m_closed{m_io};
};

}  // namespace tumblet::test
