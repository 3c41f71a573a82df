#include "game/phone/PhoneTexts.h"

#include "engine/core/Engine.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/phone/AppSettings.h"
#include "game/ui/ReadTextConfig.h"

using namespace tumblet;

namespace phone {

SystemLanguage playerLanguage() {
    // The save record holds the last choice made through ChangeLanguage, on the settings screen or
    // by any other language switch (the ui scene's); the settings file keeps the settings screen's.
    const SystemLanguage recorded = PlayerDataManager::Instance().Data().savelanguage;
    if (recorded != SystemLanguage::Afrikaans) return recorded;
    const auto& chosen = AppSettings::current().language;
    return chosen ? *chosen : Application::systemLanguage();
}

ReadTextConfig& textTable() {
    if (!ReadTextConfig::_instance) {
        GameObject& g = Engine::current().createObject("TextTable");
        g.addComponent<ReadTextConfig>();  // reads the table and keeps its object across loads
    }
    followPlayerLanguage();
    return *ReadTextConfig::_instance;
}

void followPlayerLanguage() {
    ReadTextConfig* table = ReadTextConfig::_instance.get();
    if (!table) return;
    const SystemLanguage want = playerLanguage();
    if (table->TextLanguage == want) return;
    table->TextLanguage = want;
    table->ReloadConfigFile();
}

std::string uiText(const std::string& key) { return textTable().GetText("UI", key); }

}  // namespace phone
