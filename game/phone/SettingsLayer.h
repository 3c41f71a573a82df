#pragma once
// SettingsLayer: the settings screen of the games list, a UI layer. Language buttons choose through
// the text table's ChangeLanguage (so the save record's savelanguage is written as the text table
// writes it) and keep the choice in AppSettings, so that the next run and a scene that brings its
// own text table keep it; the sound toggle and the volume steps are kept in AppSettings and heard
// at once. Every layer showing relabels itself after a language change.

#include "game/ui/UIBase.h"

namespace tumblet {
class Text;
}

class SettingsLayer : public UIBase {
    TUMBLET_COMPONENT(SettingsLayer)

    /// The sound toggle's label ("On" / "Off" from the text table) and the volume's ("80%").
    tumblet::Ref<tumblet::Text> soundLabel;
    tumblet::Ref<tumblet::Text> volumeLabel;

    /// ChangeLanguage(index), kept as the player's choice; every layer showing relabels itself.
    void SetLanguage(int index);
    void ToggleSound();
    /// One step of 10 % down or up (0 % to 100 %); a step up turns sound on.
    void VolumeDown();
    void VolumeUp();

    static constexpr float kVolumeStep = 0.1f;

    void GetText() override;

private:
    void stepVolume(float by);
    void showValues();
};
