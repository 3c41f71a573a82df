#pragma once
// PhoneShell: the frame of the app around the games, on the menus ("start" and "games"). It makes
// sure the text table is there in the player's language and the player's sound settings hold, and
// answers Escape and a phone's back key: with `backScene` set it loads that scene (from "games" back
// to "start"); without, it opens its layer, which asks before quitting (the title menu), and a
// second back closes the question again. A layer open over the menu (the settings) closes first. Tiles and buttons call OpenScene
// with a scene name.

#include "game/ui/UIBase.h"

#include <string>

class PhoneShell : public UIBase {
    TUMBLET_COMPONENT(PhoneShell)

    /// Where back goes; empty: ask before quitting.
    std::string backScene;
    /// Shown while the window's orientation is not the menu's (a portrait menu on a landscape
    /// phone): the hint to turn the phone. Optional.
    tumblet::Ref<tumblet::GameObject> turnHint;

    /// What Escape and the back key do.
    void Back();
    /// Loads a scene (a tile of the games list).
    void OpenScene(std::string scene);
    /// The question's "Quit" button.
    void QuitNow();
    /// The question's "Cancel" button.
    void CancelQuit();

protected:
    void onCreate() override;
    void onUpdate() override;
};
