/*
 * Runs a menu scene's text, sound, turn hint and back key. Creation prepares the text table and
 * sound before the base layer starts. Each update sets the hint, then hands a back press to one
 * receiver: another open layer if there is one, else Back.
 */
#include "game/phone/PhoneShell.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/phone/AppSettings.h"
#include "game/phone/PauseLayer.h"
#include "game/phone/PhoneTexts.h"

using namespace tumblet;

TUMBLET_REFLECT(PhoneShell) {
    t.base<UIBase>();
    t.field("backScene", &PhoneShell::backScene);
    t.field("turnHint", &PhoneShell::turnHint);
    t.method("Back", &PhoneShell::Back);
    t.method("OpenScene", &PhoneShell::OpenScene);
    t.method("QuitNow", &PhoneShell::QuitNow);
    t.method("CancelQuit", &PhoneShell::CancelQuit);
}

void PhoneShell::onCreate() {
    // Called for its effect: it creates the table if there is none and switches it to the player's
    // language.
    phone::textTable();
    AppSettings::applySound();
    UIBase::onCreate();
}

void PhoneShell::onUpdate() {
    UIBase::onUpdate();
    if (turnHint) {
        const bool away = PauseLayer::turnedAway(Engine::current().screenSize(), PauseLayer::sceneReference());
        if (turnHint->activeSelf() != away) turnHint->setActive(away);
    }
    if (!Input::getKeyDown(Key::Escape) && !Input::getKeyDown(Key::Back)) return;
    // An open screen over the menu (the settings) closes first.
    for (UIBase* layer : Engine::current().findObjectsOfType<UIBase>())
        if (layer != this && layer->IsOpen() && layer->gameObject().activeInHierarchy()) {
            // One press closes one layer; returning here keeps the same press from also reaching
            // Back.
            layer->CloseLayer();
            return;
        }
    Back();
}

void PhoneShell::Back() {
    if (!backScene.empty()) {
        SceneManager::loadScene(backScene);
        return;
    }
    if (!activeLayer) return;
    if (IsOpen()) CloseLayer();
    else OpenLayer();
}

void PhoneShell::OpenScene(std::string scene) {
    if (scene.empty()) return;
    // The time scale outlives a scene, so a scene opened while it is 0 would start with scaled
    // waits standing still.
    Time::setTimeScale(1);
    SceneManager::loadScene(scene);
}

void PhoneShell::QuitNow() { Application::quit(); }

void PhoneShell::CancelQuit() { CloseLayer(); }
