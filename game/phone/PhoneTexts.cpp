#include "game/phone/PhoneTexts.h"

#include "engine/core/Engine.h"
#include "game/phone/AppSettings.h"
#include "game/ui/ReadTextConfig.h"

using namespace tumblet;

namespace phone {

namespace {
SystemLanguage wantedLanguage() {
    const auto& chosen = AppSettings::current().language;
    return chosen ? *chosen : Application::systemLanguage();
}
} // namespace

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
    const SystemLanguage want = wantedLanguage();
    if (table->TextLanguage == want) return;
    table->TextLanguage = want;
    table->ReloadConfigFile();
}

std::string uiText(const std::string& key) { return textTable().GetText("UI", key); }

} // namespace phone
