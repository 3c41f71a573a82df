#pragma once
// UiDemoScene: the helper of the "ui" scene. On creation it can set the text table to the device's
// language (so that `--language th-TH` shows the scene in Thai); RelabelAll asks every active layer
// to relabel itself, which a language button does after ReadTextConfig.ChangeLanguage (the switch
// itself does not refresh labels that are showing); RaiseError spawns an error notice with the
// table's "ErrorMessage" text in the current language. `openOnStart` and `errorsOnStart` open a
// layer and raise notices on the first frame (for screenshots, where no pointer input reaches the
// window).
//
// Place it after the text table in the scene file and before the layers, so that the layers' first
// labels are already in the device's language.

#include "game/foundation/Mono.h"
#include "game/ui/UIBase.h"

class UiDemoScene : public Mono {
    TUMBLET_COMPONENT(UiDemoScene)

    /// When true, creation switches the text table to the language the player chose (recorded by a
    /// language switch or the settings screen), else to Application::systemLanguage().
    bool followDevice = true;
    /// A layer to open on the first frame; empty (the default) opens nothing.
    tumblet::Ref<UIBase> openOnStart;
    /// How many error notices to raise in the first frame. Default 0.
    int errorsOnStart = 0;

    /// Calls GetText of every layer on an active object.
    void RelabelAll();
    /// GameManager::instance->GenterError with the "UI"/"ErrorMessage" text.
    void RaiseError();

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
};
