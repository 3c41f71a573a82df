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

bool interactive(const GameObject& g) {
    if (!g.activeInHierarchy()) return false;
    bool handler = false;
    for (const auto& c : g.components())
        if (dynamic_cast<const PointerHandler*>(c.get()) && c->enabled()) handler = true;
    if (!handler || !takesPresses(g.transform())) return false;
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
        const Rect b = rt->worldBounds();
        o["screenRect"] = {tenth(b.x), tenth(b.y), tenth(b.width), tenth(b.height)};
        o["interactive"] = interactive(g);
    });
    return true;
}();

}  // namespace
}  // namespace tumblet
