/*
 * Gives graphics their rectangle and answers hit questions, for one graphic by screen point and
 * for a whole subtree by its raycast flags.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet {

TUMBLET_REFLECT(Graphic) {
    t.property(
        "color", [](const Graphic& g) { return g.color(); }, [](Graphic& g, Color c) { g.setColor(c); });
    t.field("raycastTarget", &Graphic::raycastTarget);
}

Rect Graphic::rect() const {
    if (const auto* rt = gameObject().getComponent<RectTransform>()) return rt->rect();
    return {-50, -50, 100, 100};
}

bool Graphic::containsScreenPoint(Vec2 screen) const {
    // Undoing the transform lets the test run in local units, so scale and rotation are respected.
    // The point borrows the graphic's own z because a screen point has none.
    const Vec3 local = transform().inverseTransformPoint(Vec3(screen, transform().position().z));
    return rect().contains(local.xy());
}

}  // namespace tumblet

namespace tumblet {

bool takesPresses(const Transform& t) {
    for (const auto& c : t.gameObject().components())
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled() && g->raycastTarget) return true;
    // An inactive child cuts off its whole subtree. The activity of the starting object itself is
    // not checked, so that is left to the caller.
    for (const Transform* child : t.children())
        if (child->gameObject().activeInHierarchy() && takesPresses(*child)) return true;
    return false;
}

}  // namespace tumblet
