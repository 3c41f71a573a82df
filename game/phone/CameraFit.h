#pragma once
// CameraFit: fits the camera on its object to the window's shape, so that the playfield the scene
// was laid out to show stays whole instead of being cropped on a longer or narrower screen: the box-
// drop shaft between its walls, the rooms' current room, the platformer's hero with room ahead. It
// sets the orthographic size once when the scene loads and again when the window changes shape;
// anything that zooms the camera meanwhile (the platformer's zoom keys) goes on from there.
//
// The area kept whole is `width` x `height` world units; 0 (the default) takes the camera's view as
// authored at the scene's reference resolution. `landscapeWidth` x `landscapeHeight`, both above 0,
// is the area kept whole while the window is wider than tall instead, for a portrait game whose
// controls move to the playfield's sides there (the rooms: the current room between the pad and
// the buttons, below the title).

#include "engine/core/Math.h"
#include "game/foundation/Mono.h"

class CameraFit : public Mono {
    TUMBLET_COMPONENT(CameraFit)

    float width = 0;
    float height = 0;
    float landscapeWidth = 0;
    float landscapeHeight = 0;

    /// The orthographic size that shows `area` whole on a screen of `screen` pixels.
    static float sizeFor(tumblet::Vec2 area, tumblet::Vec2 screen);
    /// Fits the camera to the window as it is now (a view that zoomed away gives its zoom up).
    void refit() { fit(); }

protected:
    void onCreate() override;
    void onUpdate() override;

private:
    void fit();
    tumblet::Vec2 m_area{0, 0};
    tumblet::Vec2 m_fittedScreen{0, 0};
};
