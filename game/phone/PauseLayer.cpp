#include "game/phone/PauseLayer.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/phone/AppSettings.h"
#include "game/phone/PhoneTexts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace tumblet;

TUMBLET_REFLECT(PauseLayer) {
    t.base<UIBase>();
    t.field("backScene", &PauseLayer::backScene);
    t.field("turnHint", &PauseLayer::turnHint);
    t.field("turnHintSeconds", &PauseLayer::turnHintSeconds);
    t.method("Pause", &PauseLayer::Pause);
    t.method("Resume", &PauseLayer::Resume);
    t.method("Restart", &PauseLayer::Restart);
    t.method("Back", &PauseLayer::Back);
    t.method("Toggle", &PauseLayer::Toggle);
}

namespace {

// Rectangles on screen, in window pixels (every canvas is screen-space: its world units are pixels).
struct Box {
    float x0, y0, x1, y1;
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};

bool overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 - 1 && b.x0 < a.x1 - 1 && a.y0 < b.y1 - 1 && b.y0 < a.y1 - 1; }

Box screenBox(const RectTransform& rt) {
    const Rect r = rt.worldBounds();
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// What the turn hint must leave visible: an element that takes presses, or a label with words in it.
bool needsSight(const GameObject& g, bool passThrough) {
    for (const auto& c : g.components()) {
        if (!c->enabled()) continue;
        if (auto* text = dynamic_cast<const Text*>(c.get()); text && !text->text().empty()) return true;
        if (!passThrough && dynamic_cast<const PointerHandler*>(c.get()) && takesPresses(g.transform())) return true;
    }
    return false;
}

// Every control and caption of every canvas on screen, but those under `skip` (the hint itself).
void collect(const Transform& t, const GameObject& skip, bool inCanvas, bool passThrough, std::vector<Box>& out) {
    const GameObject& g = t.gameObject();
    if (&g == &skip || !g.activeInHierarchy()) return;
    if (const Canvas* c = g.getComponent<Canvas>(); c && c->enabled()) inCanvas = true;
    if (const CanvasGroup* cg = g.getComponent<CanvasGroup>(); cg && cg->enabled() && !cg->blocksRaycasts) passThrough = true;
    if (inCanvas)
        if (const RectTransform* rt = g.getComponent<RectTransform>(); rt && rt->laidOut() && needsSight(g, passThrough))
            out.push_back(screenBox(*rt));
    for (const Transform* child : t.children()) collect(*child, skip, inCanvas, passThrough, out);
}

}  // namespace

bool PauseLayer::isBoxDropLevel(const std::string& scene) {
    return scene == "150" || scene == "300" || scene == "500" || scene == "1000";
}

std::string PauseLayer::backTarget() const {
    if (!backScene.empty()) return backScene;
    return isBoxDropLevel(SceneManager::activeSceneName()) ? "start" : "games";
}

void PauseLayer::onCreate() {
    phone::textTable();
    AppSettings::applySound();
    isSuspend = true;
    UIBase::onCreate();
}

bool PauseLayer::turnedAway(Vec2 screen, Vec2 reference) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return false;
    return (screen.y >= screen.x) != (reference.y >= reference.x);
}

Vec2 PauseLayer::sceneReference() {
    const auto& s = Engine::current().sceneSettings();
    if (auto it = s.find("referenceResolution");
        it != s.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
        return {(*it)[0].get<float>(), (*it)[1].get<float>()};
    return {0, 0};
}

void PauseLayer::onUpdate() {
    UIBase::onUpdate();
    if (turnHint) {
        // The hint shows for a while after the window came to stand the wrong way round (or the
        // scene opened so), then leaves the game to whoever plays it sideways; the open panel covers
        // the game, so the hint waits while it is open.
        const double now = Engine::current().time().unscaledTime;
        const bool turned = turnedAway(Engine::current().screenSize(), sceneReference());
        if (!turned) m_turnedSince = -1;
        else if (m_turnedSince < 0) m_turnedSince = now;
        const bool show = turned && !IsOpen() && now - m_turnedSince < turnHintSeconds;
        if (turnHint->activeSelf() != show) turnHint->setActive(show);
        if (show) placeTurnHint();
    }
    if (Input::getKeyDown(Key::Escape) || Input::getKeyDown(Key::Back)) Toggle();
    else if (Engine::current().input().wentToBackground() && !IsOpen()) Pause();
}

// The hint stands where the scene and the window shape leave room: where it is while that covers
// no control and no caption of any canvas, else at the free place nearest to it within the safe
// area, in its own size or, where that finds none, as a compact block of wrapped lines.
void PauseLayer::placeTurnHint() {
    RectTransform* rt = turnHint->getComponent<RectTransform>();
    const Canvas* canvas = gameObject().getComponent<Canvas>();
    if (!rt || !rt->laidOut() || !canvas) return;
    std::vector<Box> keep;
    for (const GameObject* root : Engine::current().roots())
        if (root) collect(root->transform(), *turnHint, false, false, keep);
    const Vec2 screen = Engine::current().screenSize();
    const Box now = screenBox(*rt);
    auto free = [&](const Box& b) {
        return std::none_of(keep.begin(), keep.end(), [&](const Box& k) { return overlaps(b, k); });
    };
    const bool onScreen = now.x0 >= -1 && now.y0 >= -1 && now.x1 <= screen.x + 1 && now.y1 <= screen.y + 1;
    if (onScreen && free(now)) return;
    // A search that found nothing waits a few frames for layouts to settle before the next one.
    const int frame = Engine::current().time().frameCount;
    if (frame < m_nextHintSearch) return;
    m_nextHintSearch = frame + 10;

    const float scale = std::max(canvas->scaleFactor(), 1e-3f);
    const float margin = 36 * scale;
    const float cx = (now.x0 + now.x1) / 2, cy = (now.y0 + now.y1) / 2;
    // The hint's own size first, then a compact block of two or three lines of its label, a smaller
    // block for a corner, and a strip of one line for a band along an edge.
    RectTransform* labelRt = nullptr;
    for (Transform* child : turnHint->transform().children())
        if (auto* r = child->gameObject().getComponent<RectTransform>(); r && child->gameObject().getComponent<Text>())
            labelRt = r;
    const Vec2 own = rt->sizeDelta;
    const Vec2 sizes[] = {own, {std::min(own.x, 560.0f), std::max(own.y, 230.0f)}, {400, 210}, {1000, 120}};
    for (Vec2 size : sizes) {
        const float w = size.x * scale, h = size.y * scale;
        const float step = std::max(4.0f, std::min(screen.x, screen.y) / 60);
        float best = std::numeric_limits<float>::max(), bx = 0, by = 0;
        for (float x = margin; x + w <= screen.x - margin + 0.5f; x += step)
            for (float y = margin; y + h <= screen.y - margin + 0.5f; y += step) {
                const Box b{x, y, x + w, y + h};
                if (!free(b)) continue;
                const float dx = x + w / 2 - cx, dy = y + h / 2 - cy, d = dx * dx + dy * dy;
                if (d < best) best = d, bx = x, by = y;
            }
        if (best == std::numeric_limits<float>::max()) continue;
        // Move the hint's pivot to the place found, in the canvas's reference pixels.
        const Vec2 pivotNow{now.x0 + (now.x1 - now.x0) * rt->pivot.x, now.y0 + (now.y1 - now.y0) * rt->pivot.y};
        const Vec2 pivotThere{bx + w * rt->pivot.x, by + h * rt->pivot.y};
        rt->anchoredPosition = rt->anchoredPosition + (pivotThere - pivotNow) / scale;
        if (size.x != rt->sizeDelta.x || size.y != rt->sizeDelta.y) {
            if (labelRt) labelRt->sizeDelta = labelRt->sizeDelta + (size - rt->sizeDelta);
            rt->sizeDelta = size;
        }
        m_nextHintSearch = 0;
        return;
    }
}

void PauseLayer::onDestroy() {
    // A scene load that did not come from this layer (a level's own menu button) must not leave
    // the sounds held.
    if (IsOpen()) AudioSystem::get().setPaused(false);
    UIBase::onDestroy();
}

void PauseLayer::Pause() {
    if (IsOpen()) return;
    OpenLayer();
    AudioSystem::get().setPaused(true);
}

void PauseLayer::Resume() {
    if (!IsOpen()) return;
    CloseLayer();
    AudioSystem::get().setPaused(false);
}

void PauseLayer::Toggle() {
    if (IsOpen()) Resume();
    else Pause();
}

void PauseLayer::release() {
    Time::setTimeScale(1);
    AudioSystem::get().setPaused(false);
}

void PauseLayer::Restart() {
    release();
    SceneManager::reloadActiveScene();
}

void PauseLayer::Back() {
    release();
    SceneManager::loadScene(backTarget());
}
