#include "game/phone/PauseLayer.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/phone/AppSettings.h"
#include "game/phone/PhoneTexts.h"

#include <nlohmann/json.hpp>

using namespace tumblet;

TUMBLET_REFLECT(PauseLayer) {
    t.base<UIBase>();
    t.field("backScene", &PauseLayer::backScene);
    t.field("turnHint", &PauseLayer::turnHint);
    t.field("turnHintSeconds", &PauseLayer::turnHintSeconds);
    t.method("Pause", &PauseLayer::Pause);
    t.method("Resume", &PauseLayer::Resume);
    t.method("Restart", &PauseLayer::Restart);
    t.method("Back", &PauseLayer::Back);
    t.method("Toggle", &PauseLayer::Toggle);
}

bool PauseLayer::isBoxDropLevel(const std::string& scene) {
    return scene == "150" || scene == "300" || scene == "500" || scene == "1000";
}

std::string PauseLayer::backTarget() const {
    if (!backScene.empty()) return backScene;
    return isBoxDropLevel(SceneManager::activeSceneName()) ? "start" : "games";
}

void PauseLayer::onCreate() {
    phone::textTable();
    AppSettings::applySound();
    isSuspend = true;
    UIBase::onCreate();
}

bool PauseLayer::turnedAway(Vec2 screen, Vec2 reference) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return false;
    return (screen.y >= screen.x) != (reference.y >= reference.x);
}

Vec2 PauseLayer::sceneReference() {
    const auto& s = Engine::current().sceneSettings();
    if (auto it = s.find("referenceResolution");
        it != s.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
        return {(*it)[0].get<float>(), (*it)[1].get<float>()};
    return {0, 0};
}

void PauseLayer::onUpdate() {
    UIBase::onUpdate();
    if (turnHint) {
        // The hint shows for a while after the window came to stand the wrong way round (or the
        // scene opened so), then leaves the game to whoever plays it sideways; the open panel covers
        // the game, so the hint waits while it is open.
        const double now = Engine::current().time().unscaledTime;
        const bool turned = turnedAway(Engine::current().screenSize(), sceneReference());
        if (!turned) m_turnedSince = -1;
        else if (m_turnedSince < 0) m_turnedSince = now;
        const bool show = turned && !IsOpen() && now - m_turnedSince < turnHintSeconds;
        if (turnHint->activeSelf() != show) turnHint->setActive(show);
    }
    if (Input::getKeyDown(Key::Escape) || Input::getKeyDown(Key::Back)) Toggle();
    else if (Engine::current().input().wentToBackground() && !IsOpen()) Pause();
}

void PauseLayer::onDestroy() {
    // A scene load that did not come from this layer (a level's own menu button) must not leave
    // the sounds held.
    if (IsOpen()) AudioSystem::get().setPaused(false);
    UIBase::onDestroy();
}

void PauseLayer::Pause() {
    if (IsOpen()) return;
    OpenLayer();
    AudioSystem::get().setPaused(true);
}

void PauseLayer::Resume() {
    if (!IsOpen()) return;
    CloseLayer();
    AudioSystem::get().setPaused(false);
}

void PauseLayer::Toggle() {
    if (IsOpen()) Resume();
    else Pause();
}

void PauseLayer::release() {
    Time::setTimeScale(1);
    AudioSystem::get().setPaused(false);
}

void PauseLayer::Restart() {
    release();
    SceneManager::reloadActiveScene();
}

void PauseLayer::Back() {
    release();
    SceneManager::loadScene(backTarget());
}
