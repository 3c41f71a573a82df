#pragma once
// A screen-space canvas: the root of a UI tree. Its transform is driven by the UI module: it sits at
// the screen's centre and is scaled by window size / reference resolution, so its world units are
// screen pixels (origin lower left) and its children's local positions are reference pixels relative
// to the centre. Canvases draw after the world, in ascending sortingOrder, then creation order.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/TypeRegistry.h"

namespace tumblet {

class Canvas : public Component {
    TUMBLET_COMPONENT(Canvas)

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

} // namespace tumblet
