/*
 * Places a UI element from its anchors, pivot, anchoredPosition and sizeDelta. layout() remembers
 * the parent's size and moves the transform, and rect() works the size out from that remembered
 * value. Until a layout has run the remembered size is zero, so rect() then gives sizeDelta alone.
 * worldBounds() takes rect() through the transform.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include "engine/reflect/TypeBuilder.h"

namespace tumblet {

TUMBLET_REFLECT(RectTransform) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("anchoredPosition", &RectTransform::anchoredPosition);
    t.field("sizeDelta", &RectTransform::sizeDelta);
    t.readOnly("rect", [](const RectTransform& r) {
        const Rect x = r.rect();
        return std::vector<float>{x.x, x.y, x.width, x.height};
    });
}

Rect RectTransform::rect() const {
    const Vec2 size{sizeDelta.x + (anchorMax.x - anchorMin.x) * m_parentSize.x,
                    sizeDelta.y + (anchorMax.y - anchorMin.y) * m_parentSize.y};
    // The corner is offset so that the pivot lies at the local origin: a 200 by 100 element with
    // pivot (0.5, 0) gives {-100, 0, 200, 100}.
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::worldBounds() const {
    const Rect r = rect();
    const Transform& t = transform();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // All four corners are needed, as under a rotation any of them can be the outermost.
    for (Vec2 corner : {r.min(), r.max(), Vec2{r.x, r.y + r.height}, Vec2{r.x + r.width, r.y}}) {
        const Vec3 p = t.transformPoint(Vec3(corner, 0));
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void RectTransform::layout(const Rect& parent) {
    m_parentSize = parent.size();
    Transform& t = transform();
    const Vec3 lp = t.localPosition();
    const Vec2 a{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x, anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
    const Vec2 anchorPoint{parent.x + a.x * parent.width, parent.y + a.y * parent.height};
    // Only the difference from the last written place is added: written x 40, found at 55, and
    // anchoredPosition.x grows by 15.
    if (m_hasWritten) {
        // A move of the transform since the last layout (code, a tween) moves the anchored position.
        if (lp.x != m_written.x || lp.y != m_written.y) anchoredPosition += Vec2{lp.x - m_written.x, lp.y - m_written.y};
    } else if (t.positionVersion() > m_bornVersion) {
        // Placed by code before its first layout: the anchored position follows the place.
        anchoredPosition = Vec2{lp.x - anchorPoint.x, lp.y - anchorPoint.y};
    }
    const Vec2 target{anchorPoint.x + anchoredPosition.x, anchorPoint.y + anchoredPosition.y};
    m_written = target;
    // Must be tested before the flag is set: each element leaves the count once, here or in its
    // destructor.
    if (!m_hasWritten) --s_unplaced;
    m_hasWritten = true;
    if (lp.x != target.x || lp.y != target.y) t.setLocalPosition({target.x, target.y, lp.z});
}

}  // namespace tumblet
