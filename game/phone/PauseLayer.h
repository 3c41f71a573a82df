#pragma once
// PauseLayer: the pause of every game scene, a modal UI layer (UIBase with isSuspend: the time scale
// is 0 while it is open, so routines in scaled time wait) that also holds the sounds playing. The
// on-screen pause button, Escape and a phone's back key open it and close it again, and the app going
// to the background opens it. Resume closes it; Restart loads the scene again; Back leaves for the
// games list ("games"), or from a box-drop level for the title menu ("start").
//
// Its panel, mask and button carry PointerShield, so no press on them reaches the raw pointer that
// the games read (a tap on Pause places no box and releases no ball), and its mask covers the whole
// screen, so nothing under an open layer can be pressed.

#include "game/ui/UIBase.h"

#include <string>

class PauseLayer : public UIBase {
    TUMBLET_COMPONENT(PauseLayer)

    /// Where Back goes; empty (the default): "start" from a box-drop level, else "games".
    std::string backScene;
    /// The hint to turn the phone: shown while the window's orientation is not the scene's and the
    /// layer is closed, for turnHintSeconds (real time) after the window came to stand so.
    tumblet::Ref<tumblet::GameObject> turnHint;
    float turnHintSeconds = 5;

    /// Whether a screen of `screen` pixels shows a scene laid out for `reference` the wrong way round.
    static bool turnedAway(tumblet::Vec2 screen, tumblet::Vec2 reference);
    /// The active scene's reference resolution, or (0, 0) when it gives none.
    static tumblet::Vec2 sceneReference();

    void Pause();
    void Resume();
    void Restart();
    void Back();
    /// Pause() when closed, Resume() when open (Escape and the back key).
    void Toggle();

    /// The scene Back loads from the active scene.
    std::string backTarget() const;
    /// The box-drop levels, whose way back is the title menu.
    static bool isBoxDropLevel(const std::string& scene);

protected:
    void onCreate() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    /// Leaves the pause before a scene load: time and sound run again.
    void release();
    /// Moves the shown turn hint off every control and caption of the scene.
    void placeTurnHint();
    int m_nextHintSearch = 0;   // frame from which a search for a free place may run again
    double m_turnedSince = -1;  // unscaled time the window came to stand the wrong way round; -1: it does not
};
