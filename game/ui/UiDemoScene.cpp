#include "game/ui/UiDemoScene.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/phone/PhoneTexts.h"
#include "game/ui/GameManager.h"
#include "game/ui/ReadTextConfig.h"

using namespace tumblet;

void UiDemoScene::onCreate() {
    Mono::onCreate();
    if (!followDevice) return;
    ReadTextConfig& table = *ReadTextConfig::_instance;
    // The language the player chose on the settings screen wins over the device's: this scene's
    // own text table must not undo that choice.
    table.TextLanguage = phone::playerLanguage();
    table.ReloadConfigFile();
}

void UiDemoScene::onStart() {
    Mono::onStart();
    if (openOnStart) openOnStart->OpenLayer();
}

void UiDemoScene::onUpdate() {
    Mono::onUpdate();
    // In the first per-frame hook, not the first-frame hook: GameManager sets its instance in its
    // own first-frame hook, which may come after this one.
    for (; errorsOnStart > 0; --errorsOnStart) RaiseError();
}

void UiDemoScene::RelabelAll() {
    for (UIBase* layer : Engine::current().findObjectsOfType<UIBase>()) layer->GetText();
}

void UiDemoScene::RaiseError() { GameManager::instance->GenterError(ReadTextConfig::_instance->GetText("UI", "ErrorMessage")); }

TUMBLET_REFLECT(UiDemoScene) {
    t.base<Mono>();
    t.field("followDevice", &UiDemoScene::followDevice);
    t.field("openOnStart", &UiDemoScene::openOnStart);
    t.field("errorsOnStart", &UiDemoScene::errorsOnStart);
    t.method("RelabelAll", &UiDemoScene::RelabelAll);
    t.method("RaiseError", &UiDemoScene::RaiseError);
}
