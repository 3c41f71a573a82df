#pragma once
// A second layout of the menus for landscape windows (wider than tall), so that a menu laid out for
// a portrait phone reflows instead of shrinking into the middle of a landscape screen.
//
// LandscapeCanvas, on the object of a canvas: the reference resolution the canvas takes while the
// window is landscape (the transposed portrait reference, usually), so that controls keep the size
// they have on the same phone held upright.
//
// LandscapeRect, on a UI element: its rectangle while the window is landscape (anchors, pivot,
// position and size, all of them: the element's whole rectangle) and, with `fontSize` above 0 and a
// Text beside it, its font size. The portrait values are the element's own as the scene gives them.
//
// LandscapePlace, on a world object (the title menu's decoration): its local position while the
// window is landscape, so that what frames a portrait menu at its sides frames it there too.
//
// All three apply when they are enabled (before the first layout that draws) and again whenever
// the window turns, in either direction; between turns they leave the element alone, so code may
// move it.

#include "engine/core/Math.h"
#include "game/foundation/Mono.h"

class LandscapeCanvas : public Mono {
    TUMBLET_COMPONENT(LandscapeCanvas)

    /// The canvas's reference resolution on a landscape window.
    tumblet::Vec2 referenceResolution{1920, 1080};

    /// Whether a screen of this size is laid out in landscape: wider than tall (a square is not).
    static bool landscape(tumblet::Vec2 screen) { return screen.x > screen.y; }

protected:
    void onCreate() override;
    void onEnable() override;
    void onUpdate() override;

private:
    void apply(bool landscape);
    tumblet::Vec2 m_portrait{0, 0};
    int m_applied = -1;  // -1 nothing yet, 0 portrait, 1 landscape
};

class LandscapeRect : public Mono {
    TUMBLET_COMPONENT(LandscapeRect)

    tumblet::Vec2 anchorMin{0.5f, 0.5f};
    tumblet::Vec2 anchorMax{0.5f, 0.5f};
    tumblet::Vec2 pivot{0.5f, 0.5f};
    tumblet::Vec2 anchoredPosition{0, 0};
    tumblet::Vec2 sizeDelta{100, 100};
    /// The Text's font size in landscape; 0 keeps the portrait one.
    int fontSize = 0;

protected:
    void onCreate() override;
    void onEnable() override;
    void onUpdate() override;

private:
    struct Layout {
        tumblet::Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        int fontSize = 0;
    };
    void apply(bool landscape);
    Layout m_portrait{};
    int m_applied = -1;
};

class LandscapePlace : public Mono {
    TUMBLET_COMPONENT(LandscapePlace)

    /// The object's local position on a landscape window.
    tumblet::Vec3 localPosition{0, 0, 0};

protected:
    void onCreate() override;
    void onEnable() override;
    void onUpdate() override;

private:
    void apply(bool landscape);
    tumblet::Vec3 m_portrait{0, 0, 0};
    int m_applied = -1;
};
