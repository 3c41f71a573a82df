/*
 * Applies the player's language, sound and volume choices. Each handler changes the shared
 * AppSettings record, saves it and then refreshes what is shown, while sound changes are also
 * applied at once. Labels are always rebuilt from that record, so they hold no state of their own.
 */
#include "game/phone/SettingsLayer.h"

#include "engine/core/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/phone/AppSettings.h"
#include "game/phone/PhoneTexts.h"
#include "game/ui/ReadTextConfig.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace tumblet;

TUMBLET_REFLECT(SettingsLayer) {
    t.base<UIBase>();
    t.field("soundLabel", &SettingsLayer::soundLabel);
    t.field("volumeLabel", &SettingsLayer::volumeLabel);
    t.method("SetLanguage", &SettingsLayer::SetLanguage);
    t.method("ToggleSound", &SettingsLayer::ToggleSound);
    t.method("VolumeDown", &SettingsLayer::VolumeDown);
    t.method("VolumeUp", &SettingsLayer::VolumeUp);
}

void SettingsLayer::GetText() {
    UIBase::GetText();
    showValues();
}

void SettingsLayer::SetLanguage(int index) {
    ReadTextConfig& table = phone::textTable();
    table.ChangeLanguage(index);
    // Read back from the table after ChangeLanguage, since `index` is only the argument and the
    // table holds the resulting language.
    AppSettings::current().language = table.TextLanguage;
    AppSettings::save();
    // This layer is relabelled here too if active, and its GetText override then refreshes the
    // sound and volume labels.
    for (UIBase* layer : Engine::current().findObjectsOfType<UIBase>())
        if (layer->gameObject().activeInHierarchy()) layer->GetText();
}

void SettingsLayer::ToggleSound() {
    AppSettings::current().soundOn = !AppSettings::current().soundOn;
    AppSettings::save();
    AppSettings::applySound();
    showValues();
}

void SettingsLayer::VolumeDown() { stepVolume(-kVolumeStep); }
void SettingsLayer::VolumeUp() { stepVolume(kVolumeStep); }

void SettingsLayer::stepVolume(float by) {
    AppSettings& s = AppSettings::current();
    // Rounding to tenths stops float error building up over steps: 0.84 up gives 0.94, then 9.4, 9
    // and 0.9. The clamp holds 1.0 up at 1.0.
    s.volume = std::clamp(std::round((s.volume + by) * 10.0f) / 10.0f, 0.0f, 1.0f);
    if (by > 0) s.soundOn = true;
    AppSettings::save();
    AppSettings::applySound();
    showValues();
}

void SettingsLayer::showValues() {
    const AppSettings& s = AppSettings::current();
    if (soundLabel) soundLabel->setText(phone::uiText(s.soundOn ? "SoundOn" : "SoundOff"));
    if (volumeLabel) volumeLabel->setText(std::to_string(static_cast<int>(std::lround(s.volume * 100))) + "%");
}
