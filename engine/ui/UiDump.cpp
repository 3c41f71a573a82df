// What a dump tells of each UI element, so that a layout can be checked from outside the game:
// "screenRect", its rectangle on screen as drawn at the last layout ([x, y, width, height] in
// window pixels, origin at the lower left, as input scripts give screen positions), and
// "interactive", whether a press on it is taken (an active pointer handler with a graphic that
// presses hit, under no opacity group that lets presses through).

#include "engine/assets/Dump.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tumblet {
namespace {

bool underCanvas(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().getComponent<Canvas>(); c && c->enabled()) return true;
    return false;
}

bool hitsPresses(const Transform& t) {
    for (const auto& c : t.gameObject().components())
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled() && g->raycastTarget) return true;
    for (const Transform* child : t.children())
        if (child->gameObject().activeInHierarchy() && hitsPresses(*child)) return true;
    return false;
}

bool interactive(const GameObject& g) {
    if (!g.activeInHierarchy()) return false;
    bool handler = false;
    for (const auto& c : g.components())
        if (dynamic_cast<const PointerHandler*>(c.get()) && c->enabled()) handler = true;
    if (!handler || !hitsPresses(g.transform())) return false;
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (const CanvasGroup* cg = t->gameObject().getComponent<CanvasGroup>(); cg && cg->enabled() && !cg->blocksRaycasts)
            return false;
    return true;
}

double tenth(float v) { return std::round(static_cast<double>(v) * 10.0) / 10.0; }

[[maybe_unused]] const bool registered = [] {
    SceneDump::addObjectExtra([](const GameObject& g, nlohmann::ordered_json& o) {
        const auto* rt = g.getComponent<RectTransform>();
        if (!rt || !underCanvas(g)) return;
        const Rect r = rt->rect();
        const Transform& t = g.transform();
        float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (Vec2 corner : {r.min(), r.max(), Vec2{r.x, r.y + r.height}, Vec2{r.x + r.width, r.y}}) {
            const Vec3 p = t.transformPoint(Vec3(corner, 0));
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        o["screenRect"] = {tenth(minX), tenth(minY), tenth(maxX - minX), tenth(maxY - minY)};
        o["interactive"] = interactive(g);
    });
    return true;
}();

}  // namespace
}  // namespace tumblet
