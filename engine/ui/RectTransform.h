#pragma once
// The layout of a UI element: anchors in its parent's rectangle, a pivot, a position of the pivot
// relative to the anchors, and a size. It sits beside the object's Transform and drives the
// transform's local x and y (the UI module lays out every canvas before pointer events and before
// drawing); rotation, scale and z stay the transform's own.
//
// Moving the transform from code (a tween, localPosition) is kept: the move is added to
// anchoredPosition at the next layout, so both views agree. An element placed by code before its
// first layout (a copy of a template put at a start point, by local or by world position) is where
// it was put: that layout takes its anchoredPosition from the transform instead of the other way
// round. A position the object had before this component was made (a scene file's "position") is
// not a placement: the anchored position stands.
//
// In the parent's local units (reference pixels): the anchor rectangle is
// lerp(parentRect, anchorMin .. anchorMax); the element's size is sizeDelta plus the anchor
// rectangle's size; the pivot (0..1 of the element's own rectangle) sits at
// lerp(anchorMin, anchorMax, pivot) of the parent's rectangle + anchoredPosition.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Reflect.h"

namespace tumblet {

/// A rectangle: lower-left corner and size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
    TUMBLET_COMPONENT(RectTransform)

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    /// The element's rectangle in its own local units (the pivot at the origin), as of the last layout.
    Rect rect() const;
    /// The bounds of that rectangle in world units (its four corners through every transform above
    /// it): window pixels for an element on a screen-space canvas.
    Rect worldBounds() const;

    /// Lays the element out in a parent rectangle given in the parent's local units: sets the
    /// transform's local x, y and remembers the parent's size for rect().
    void layout(const Rect& parentRect);
    /// Whether layout() has run at least once. Until then the transform's position is not yet the
    /// element's, so it is not read as a move.
    bool laidOut() const { return m_hasWritten; }
    /// Elements alive that have never been laid out (the UI module then also visits inactive parts
    /// of its canvases, to place them before they are first shown).
    static std::size_t unplacedCount() { return s_unplaced; }

    RectTransform() : m_bornVersion(Transform::globalVersion()) { ++s_unplaced; }
    ~RectTransform() override {
        if (!m_hasWritten) --s_unplaced;
    }

private:
    static inline std::size_t s_unplaced = 0;
    Vec2 m_parentSize{0, 0};
    Vec2 m_written{0, 0};
    bool m_hasWritten = false;
    std::uint64_t m_bornVersion;  // the transforms' stamp when this component was made
};

}  // namespace tumblet
