#pragma once
// A screen-space canvas: the root of a UI tree. Its transform is driven by the UI module: it sits at
// the screen's centre and is scaled by window size / reference resolution, so its world units are
// screen pixels (origin lower left) and its children's local positions are reference pixels relative
// to the centre. Canvases draw after the world, in ascending sortingOrder, then creation order.

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/reflect/Reflect.h"

namespace tumblet {

class Canvas : public Component {
    TUMBLET_COMPONENT(Canvas)

    /// How the reference resolution meets a window of another shape. MatchWidthOrHeight blends the
    /// width's and the height's scale by matchWidthOrHeight; Expand takes the smaller of the two, so
    /// the whole reference rectangle is on screen and the canvas grows on the longer side (what is
    /// anchored to an edge hangs from that edge); Shrink takes the larger, so the reference fills
    /// the screen and is cut on the longer side.
    enum class ScreenMatchMode : int { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;

    /// The resolution the UI was laid out for; (0, 0): the scene's "referenceResolution".
    Vec2 referenceResolution{0, 0};
    /// How the scale follows a window of another aspect: 0 matches the width, 1 the height, values in
    /// between blend the two geometrically. Default 0.5.
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    /// Screen pixels per reference pixel now.
    float scaleFactor() const;
    /// The canvas's size in its own units (reference pixels, widened or heightened to the window's
    /// aspect).
    Vec2 size() const;
    /// The reference resolution in use (this canvas's, else the scene's).
    Vec2 reference() const;

    /// Places and scales the canvas's transform for the current screen (the UI module calls it).
    void fitToScreen();

    void onEnable() override;
    void onDisable() override;
};

template <>
struct EnumNames<Canvas::ScreenMatchMode> {
    static constexpr std::pair<const char*, Canvas::ScreenMatchMode> values[] = {
        {"MatchWidthOrHeight", Canvas::ScreenMatchMode::MatchWidthOrHeight},
        {"Expand", Canvas::ScreenMatchMode::Expand},
        {"Shrink", Canvas::ScreenMatchMode::Shrink},
    };
};

}  // namespace tumblet
