#include "engine/ui/UiSystem.h"

#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerShield.h"

#include <algorithm>

namespace tumblet {
namespace {

bool hasCanvasAbove(const Transform& t) {
    for (const Transform* p = t.parent(); p; p = p->parent())
        if (const Canvas* c = p->gameObject().getComponent<Canvas>(); c && c->isActiveAndEnabled()) return true;
    return false;
}

const char* hookName(UiSystem::Hook h) {
    switch (h) {
    case UiSystem::Hook::Down: return "onPointerDown";
    case UiSystem::Hook::Drag: return "onDrag";
    case UiSystem::Hook::Up: return "onPointerUp";
    case UiSystem::Hook::Click: return "onPointerClick";
    }
    return "?";
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : m_engine(engine) {
    m_engine.input().setPointerShield([this](Vec2 screen) { return shieldsAt(screen); });
}

UiSystem::~UiSystem() { m_engine.input().setPointerShield({}); }

bool UiSystem::shieldsAt(Vec2 screen) {
    if (m_canvases.empty()) return false;
    layout();
    Graphic* g = hitGraphic(screen);
    for (Transform* t = g ? &g->transform() : nullptr; t; t = t->parent())
        if (const auto* s = t->gameObject().getComponent<PointerShield>(); s && s->enabled()) return true;
    return false;
}

void UiSystem::addCanvas(Canvas& c) {
    if (std::find(m_canvases.begin(), m_canvases.end(), &c) == m_canvases.end()) m_canvases.push_back(&c);
}
void UiSystem::removeCanvas(Canvas& c) { std::erase(m_canvases, &c); }
void UiSystem::addButton(Button& b) {
    if (std::find(m_buttons.begin(), m_buttons.end(), &b) == m_buttons.end()) m_buttons.push_back(&b);
}
void UiSystem::removeButton(Button& b) { std::erase(m_buttons, &b); }

void UiSystem::layout() {
    m_items.clear();
    for (Button* b : m_buttons) b->updateTint();
    std::stable_sort(m_canvases.begin(), m_canvases.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->gameObject().creationIndex() < b->gameObject().creationIndex();
    });
    for (Canvas* c : m_canvases) {
        if (hasCanvasAbove(c->transform())) continue;  // drawn as part of the outer canvas
        c->fitToScreen();
        const Vec2 size = c->size();
        collect(c->transform(), Rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y}, 1, true, c->scaleFactor());
    }
}

void UiSystem::collect(Transform& t, const Rect& parentRect, float alpha, bool blocks, float scale) {
    GameObject& g = t.gameObject();
    if (!g.activeInHierarchy()) {
        if (RectTransform::unplacedCount() > 0) placeUnshown(t, parentRect);
        return;
    }
    Rect own = parentRect;
    bool laidOut = false;
    for (const auto& comp : g.components()) {
        Component* c = comp.get();
        if (!c->enabled()) continue;
        if (auto* rt = dynamic_cast<RectTransform*>(c); rt && !laidOut && !g.getComponent<Canvas>()) {
            rt->layout(parentRect);
            own = rt->rect();
            laidOut = true;
        } else if (auto* cg = dynamic_cast<CanvasGroup*>(c)) {
            alpha *= cg->alpha();
            blocks = blocks && cg->blocksRaycasts;
        }
    }
    if (!laidOut && !g.getComponent<Canvas>()) {
        // A plain transform passes its parent's rectangle on, in its own units.
        const Vec3 lp = t.localPosition();
        own = {parentRect.x - lp.x, parentRect.y - lp.y, parentRect.width, parentRect.height};
    }
    for (const auto& comp : g.components())
        if (auto* gr = dynamic_cast<Graphic*>(comp.get()); gr && gr->enabled())
            m_items.push_back({gr, alpha, scale, blocks && gr->raycastTarget});
    for (Transform* child : t.children()) collect(*child, own, alpha, blocks, scale);
}

// Lays out, under an inactive object, the elements that have never been laid out, so that their
// transforms hold their anchored places before they are first shown. Code that places a hidden
// element and then shows it (the start place of a slide) is then read as a move, as it is for an
// element shown before; otherwise the first layout after the activation would overwrite it.
void UiSystem::placeUnshown(Transform& t, const Rect& parentRect) {
    GameObject& g = t.gameObject();
    if (g.getComponent<Canvas>()) return;  // a canvas of its own is laid out when it is enabled
    Rect own = parentRect;
    RectTransform* rt = nullptr;
    for (const auto& comp : g.components())
        if (auto* r = dynamic_cast<RectTransform*>(comp.get()); r && r->enabled()) {
            rt = r;
            break;
        }
    if (rt) {
        if (!rt->laidOut()) rt->layout(parentRect);
        own = rt->rect();
    } else {
        const Vec3 lp = t.localPosition();
        own = {parentRect.x - lp.x, parentRect.y - lp.y, parentRect.width, parentRect.height};
    }
    for (Transform* child : t.children()) placeUnshown(*child, own);
}

Graphic* UiSystem::graphicAt(Vec2 screen) {
    layout();
    return hitGraphic(screen);
}

GameObject* UiSystem::pressTargetAt(Vec2 screen) {
    layout();
    return hitTarget(screen);
}

Graphic* UiSystem::hitGraphic(Vec2 screen) const {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (it->blocks && it->graphic->containsScreenPoint(screen)) return it->graphic;
    return nullptr;
}

GameObject* UiSystem::hitTarget(Vec2 screen) const {
    Graphic* g = hitGraphic(screen);
    for (Transform* t = g ? &g->transform() : nullptr; t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) return &t->gameObject();
    return nullptr;
}

void UiSystem::deliver(GameObject& target, Hook h, const PointerEventData& e) {
    // Handlers may add or remove components: collect them first.
    std::vector<Component*> handlers;
    for (const auto& c : target.components())
        if (dynamic_cast<PointerHandler*>(c.get())) handlers.push_back(c.get());
    for (Component* c : handlers) {
        if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        auto* p = dynamic_cast<PointerHandler*>(c);
        Engine::dispatch(c, hookName(h), [&] {
            switch (h) {
            case Hook::Down: p->onPointerDown(e); break;
            case Hook::Drag: p->onDrag(e); break;
            case Hook::Up: p->onPointerUp(e); break;
            case Hook::Click: p->onPointerClick(e); break;
            }
        });
    }
}

GameObject* UiSystem::captured() const { return captured(m_engine.input().primaryPointer()); }

GameObject* UiSystem::captured(int pointerId) const {
    for (const Press& p : m_presses)
        if (p.pointerId == pointerId) return p.target.get();
    return nullptr;
}

UiSystem::Press* UiSystem::findPress(int pointerId) {
    for (Press& p : m_presses)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

void UiSystem::pointerEvents() {
    const InputState& in = m_engine.input();
    // Laid out every frame, headless too: behaviours read the positions of UI elements.
    if (!m_canvases.empty()) layout();
    // A press whose pointer the input no longer knows (input reset) ends where it last was.
    for (std::size_t i = 0; i < m_presses.size();)
        if (!in.pointer(m_presses[i].pointerId)) dropPress(i);
        else ++i;
    // Pointers in the order they went down; each has its own capture. Copied: handlers may reset input.
    const std::vector<PointerState> pointers = in.pointers();
    if (m_carryHeld) {
        m_carryHeld = false;
        for (const PointerState& p : pointers) carryPress(p);
    }
    for (const PointerState& p : pointers) pointerEvents(p);
}

void UiSystem::carryPress(const PointerState& p) {
    // Only a pointer held from before the load: one that went down this frame is pressed as usual.
    if (!p.held || p.down || findPress(p.id)) return;
    GameObject* target = hitTarget(p.position);
    m_presses.push_back({p.id, Ref<GameObject>(target), p.position, p.position, true});
    if (target) deliver(*target, Hook::Down, {p.position, p.position, {0, 0}, target, p.id});
}

void UiSystem::dropPress(std::size_t index) {
    const Press press = m_presses[index];
    m_presses.erase(m_presses.begin() + static_cast<std::ptrdiff_t>(index));
    if (GameObject* target = press.target.get())
        deliver(*target, Hook::Up, {press.lastPosition, press.pressPosition, {0, 0}, target, press.pointerId});
}

void UiSystem::pointerEvents(const PointerState& p) {
    // Handlers may start a scene load or end presses: the press is looked up again after each call.
    if (p.down) {
        // Released and pressed again within the frame: the earlier press ends first.
        for (std::size_t i = 0; i < m_presses.size(); ++i)
            if (m_presses[i].pointerId == p.id) {
                dropPress(i);
                break;
            }
        GameObject* target = hitTarget(p.downPosition);
        m_presses.push_back({p.id, Ref<GameObject>(target), p.downPosition, p.downPosition});
        if (target) deliver(*target, Hook::Down, {p.downPosition, p.downPosition, {0, 0}, target, p.id});
    }
    Press* press = findPress(p.id);
    if (!press) return;
    if (GameObject* target = press->target.get(); target && p.position != press->lastPosition) {
        const PointerEventData e{p.position, press->pressPosition, p.position - press->lastPosition, target, p.id};
        press->lastPosition = p.position;
        deliver(*target, Hook::Drag, e);
    }
    if (!p.up || p.held) return;
    press = findPress(p.id);
    if (!press) return;
    const Press ended = *press;
    std::erase_if(m_presses, [&](const Press& x) { return x.pointerId == p.id; });
    if (GameObject* target = ended.target.get()) {
        const PointerEventData e{p.position, ended.pressPosition, {0, 0}, target, p.id};
        deliver(*target, Hook::Up, e);
        // The layout may have changed in the handlers; look again before the click.
        layout();
        if (!ended.carried && target->activeInHierarchy() && hitTarget(p.position) == target) deliver(*target, Hook::Click, e);
    }
}

void UiSystem::onSceneLoaded() {
    if (!m_canvases.empty()) layout();
    m_carryHeld = true;
}

void UiSystem::draw() {
    if (m_canvases.empty()) return;
    RenderSystem& render = m_engine.module<RenderSystem>();
    if (!render.backend().drawsPixels()) return;
    layout();
    for (const Item& item : m_items) {
        UiDrawContext ctx{render.backend(), item.alpha, item.canvasScale};
        Engine::dispatch(item.graphic, "draw", [&] { item.graphic->draw(ctx); });
    }
}

}  // namespace tumblet
