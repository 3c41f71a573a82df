// Taps: when the primary pointer goes down, the point is taken to the world and onTap goes to the
// topmost object under it that has a tap hook (highest sorting order, then the later created).

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/RenderSystem.h"

namespace tumblet {

void PhysicsWorld::pointerEvents() {
    const InputState& in = m_engine.input();
    if (!in.pointerDown()) return;
    const RenderSystem* view = m_engine.findModule<RenderSystem>();
    const Vec3 screen(in.pointerDownPosition(), 0);
    Vec3 worldPoint;
    if (screenToWorld) worldPoint = screenToWorld(screen);
    else if (view && view->mainCamera()) worldPoint = view->screenToWorld(screen);
    else return;
    const Vec2 world = worldPoint.xy();
    syncTransforms();
    // Triggers take taps whatever the query setting says.
    const std::vector<Collider2D*> under = m_impl->collidersAt(world, LayerMask::all(), true);
    // Only objects that listen take part: a collider whose behaviours have no tap hook lets the
    // tap through to what lies below it.
    auto listens = [this](Component* comp) {
        Behaviour* b = comp->asBehaviour();
        if (!b || !b->isActiveAndEnabled()) return false;
        const TypeInfo* type = b->typeInfo();
        return !type || (type->frameHooks & kHookTap) != 0;  // a class the registry does not know may have one
    };
    GameObject* top = nullptr;
    int topOrder = 0;
    for (Collider2D* c : under) {
        GameObject& g = c->gameObject();
        bool hasTapHook = false;
        for (const auto& comp : g.components())
            if (listens(comp.get())) {
                hasTapHook = true;
                break;
            }
        if (!hasTapHook) continue;
        const int order = (sortingOrderOf ? sortingOrderOf(g)
                           : view         ? RenderSystem::sortingOrderOf(g)
                                          : std::nullopt)
                              .value_or(0);
        if (!top || order > topOrder || (order == topOrder && g.creationIndex() > top->creationIndex())) {
            top = &g;
            topOrder = order;
        }
    }
    if (!top) return;
    Ref<GameObject> target(top);
    const auto& comps = top->components();
    // A hook may destroy the object (even load a scene at once): check it before each call.
    for (std::size_t i = 0; target && top->activeInHierarchy() && i < comps.size(); ++i) {
        if (!listens(comps[i].get())) continue;
        auto* b = static_cast<Behaviour*>(comps[i].get());
        Engine::dispatch(b, "onTap", [b] { b->onTap(); });
    }
}

}  // namespace tumblet
