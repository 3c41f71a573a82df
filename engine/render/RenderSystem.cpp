/*
 * Keeps the registered cameras and renderers and turns them into one frame per draw() call through
 * a replaceable backend. Each frame takes a WorldView from the main camera, puts the renderers in
 * sorting order, lets them draw with that view and lays the debug overlay on top. Renderers carry
 * their own index in the shared list, so adding, removing and sorting must all keep slot and
 * position equal. Loading a scene only sets flags; the following draws act on them to release
 * textures and fonts. Debug lines queue up until a draw finds them expired.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Debug.h"
#include "engine/render/Fonts.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tumblet {

// The headless backend is there from the start, so m_backend can be used without a null check.
RenderSystem::RenderSystem(Engine& engine) : m_engine(engine), m_backend(std::make_unique<HeadlessBackend>()) {
    m_engine.worldToScreen = [this](Vec3 world) -> Vec2 {
        if (!mainCamera()) return world.xy();
        return worldView().toScreen(world);
    };
}

// The callback captured this, so it must not outlive the object.
RenderSystem::~RenderSystem() { m_engine.worldToScreen = nullptr; }

// Passing null goes back to the headless backend, which keeps m_backend non-null.
void RenderSystem::setBackend(std::unique_ptr<DrawBackend> backend) {
    m_backend = backend ? std::move(backend) : std::make_unique<HeadlessBackend>();
}

// The earliest registered camera tagged MainCamera wins; without a tagged one the earliest
// registered camera serves, and null means there is none.
Camera* RenderSystem::mainCamera() const {
    for (Camera* c : m_cameras)
        if (c->compareTag("MainCamera")) return c;
    return m_cameras.empty() ? nullptr : m_cameras.front();
}

WorldView RenderSystem::worldView() const {
    WorldView v;
    const Vec2 screen = m_engine.screenSize();
    v.screenCenter = screen * 0.5f;
    if (const Camera* c = mainCamera()) {
        const Transform& t = c->transform();
        v.cameraPosition = t.position();
        const Quat q = t.rotation();
        // An exact comparison: only a rotation with no x, y or z part counts as unturned.
        v.turned = !(q.x == 0 && q.y == 0 && q.z == 0);
        v.inverseRotation = q.inverse();
        v.cameraAngle = screenAngle(q);
        v.pixelsPerUnit = c->pixelsPerUnit();
    } else {
        // No camera: world units are screen pixels around the screen's centre.
        v.cameraPosition = Vec3(v.screenCenter, 0);
    }
    return v;
}

void RenderSystem::addCamera(Camera& c) {
    if (std::find(m_cameras.begin(), m_cameras.end(), &c) == m_cameras.end()) m_cameras.push_back(&c);
}

Vec3 RenderSystem::screenToWorld(Vec3 screen) const {
    if (Camera* c = mainCamera()) return c->screenToWorldPoint(screen);
    // Without a camera the view's position is the screen centre, so the two halves cancel: on an
    // 800x600 screen, (100, 50) gives (400, 300) + (-300, -250) = (100, 50).
    return worldView().cameraPosition + Vec3(screen.xy() - m_engine.screenSize() * 0.5f, screen.z);
}

// The highest order among the object's active and enabled renderers; empty when it has none, which
// differs from order 0.
std::optional<int> RenderSystem::sortingOrderOf(const GameObject& g) {
    std::optional<int> best;
    for (const auto& c : g.components())
        if (auto* r = dynamic_cast<const Renderer*>(c.get()); r && r->isActiveAndEnabled())
            best = best ? std::max(*best, r->sortingOrder) : r->sortingOrder;
    return best;
}

void RenderSystem::removeCamera(Camera& c) { std::erase(m_cameras, &c); }

// Constant time both ways (crates and fragments come and go while playing): each renderer knows its
// slot, and removal moves the last renderer into the freed slot. Drawing restores the order.
void RenderSystem::addRenderer(Renderer& r) {
    // The slot alone proves nothing, as it may be out of range or belong to another renderer; only
    // a matching pointer there means already added.
    if (r.m_slot < m_renderers.size() && m_renderers[r.m_slot] == &r) return;
    r.m_slot = m_renderers.size();
    m_renderers.push_back(&r);
}
void RenderSystem::removeRenderer(Renderer& r) {
    if (r.m_slot >= m_renderers.size() || m_renderers[r.m_slot] != &r) return;
    Renderer* last = m_renderers.back();
    m_renderers[r.m_slot] = last;
    // Removing A from [A, B, C] moves C to slot 0 and leaves [C, B]. If r is itself the last,
    // these assignments change nothing, and its slot is invalidated only afterwards.
    last->m_slot = r.m_slot;
    m_renderers.pop_back();
    r.m_slot = static_cast<std::size_t>(-1);
}

void RenderSystem::addDebugLine(Vec3 a, Vec3 b, Color c, float duration) {
    // A negative duration counts as zero, so the line expires at the end of the current frame's
    // draw.
    m_lines.push_back({a, b, c, m_engine.time().unscaledTime + std::max(0.0f, duration), m_engine.time().frameCount});
}

void RenderSystem::onSceneLoaded() {
    const auto& s = m_engine.sceneSettings();
    // A scene without a boolean debugOverlay setting leaves the overlay as it was, including a
    // change made with F1.
    if (auto it = s.find("debugOverlay"); it != s.end() && it->is_boolean()) m_debugOverlay = it->get<bool>();
    m_releaseUnusedTextures = true;
    // Only draws with a pixel-drawing backend count this down: 2 becomes 1 in the first and 0 in
    // the second, which releases the fonts.
    m_releaseFontsIn = 2;
}

void RenderSystem::draw() {
    if (m_engine.input().keyDown(Key::F1)) m_debugOverlay = !m_debugOverlay;
    if (m_backend->drawsPixels()) {
        if (m_releaseUnusedTextures) {
            // The first draw of a new scene: the scene before is freed by now (objects go at the
            // start of the frame), so the pictures only it drew leave with it.
            m_releaseUnusedTextures = false;
            Sprite::releaseUnusedTextures();
        }
        if (m_releaseFontsIn > 0 && --m_releaseFontsIn == 0) {
            // The second draw of a new scene: its labels have asked for their fonts in the first,
            // so the sizes only the scenes before asked for are closed.
            FontLibrary::instance().releaseUnused();
        }
        const WorldView view = worldView();
        const Camera* cam = mainCamera();
        m_backend->beginFrame(cam ? cam->backgroundColor : Color::black());
        // Ascending sorting order, then creation order. Usually already sorted: check before sorting.
        auto less = [](const Renderer* a, const Renderer* b) {
            // The sequence number settles equal orders, because std::sort does not keep equal
            // elements in place.
            return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->sequence() < b->sequence();
        };
        if (!std::is_sorted(m_renderers.begin(), m_renderers.end(), less)) {
            std::sort(m_renderers.begin(), m_renderers.end(), less);
            // Sorting moved the pointers, so the slots must follow; otherwise removeRenderer would
            // find a mismatch, return early and leave the pointer in the list.
            for (std::size_t i = 0; i < m_renderers.size(); ++i) m_renderers[i]->m_slot = i;
        }
        // A renderer's draw may not add or remove renderers; walk a copy of the pointers anyway.
        for (std::size_t i = 0; i < m_renderers.size(); ++i) {
            Renderer* r = m_renderers[i];
            Engine::dispatch(r, "draw", [&] { r->draw(*m_backend, view); });
        }
        if (m_debugOverlay) drawOverlay(view);
    }
    // Lines of this frame and expired ones go; lines with time left stay.
    const double now = m_engine.time().unscaledTime;
    const int frame = m_engine.time().frameCount;
    // Runs even when no pixels are drawn, so lines do not pile up there. A line added at time 2.0
    // for 0.5 seconds stays until the first draw at 2.5 or later.
    std::erase_if(m_lines, [&](const DebugLine& l) { return l.until <= now && l.frame <= frame; });
}

void RenderSystem::drawOverlay(const WorldView& view) {
    const std::function<void(Vec3, Vec3, Color)> line = [&](Vec3 a, Vec3 b, Color c) {
        m_backend->drawLine(view.toScreen(a), view.toScreen(b), c);
    };
    for (const auto& m : m_engine.modules()) m->debugLines(line);
    for (const DebugLine& l : m_lines) line(l.a, l.b, l.color);
    drawFrameTimings();
}

void RenderSystem::drawFrameTimings() {
    const double now = m_engine.time().unscaledTime;
    // Unscaled time keeps the figures refreshing every half second whatever the game's time scale
    // is.
    if (m_timingsLine.empty() || now - m_timingsShownAt >= 0.5) {
        const FrameTimings& t = m_engine.frameTimings();
        auto ms = [](FrameTimings::Duration d) { return d.count() / 1000.0; };
        m_timingsLine = fmt::format(
            "frame {:.2f} ms  load {:.2f}  input {:.2f}  start {:.2f}  physics {:.2f} x{}  "
            "pointer {:.2f}  update {:.2f}  routines {:.2f}  draw {:.2f}  destroy {:.2f}",
            ms(t.total), ms(t.sceneLoad), ms(t.input), ms(t.start), ms(t.physics), t.physicsSteps, ms(t.pointer), ms(t.update),
            ms(t.routines), ms(t.draw), ms(t.destruction));
        m_timingsShownAt = now;
    }
    const Vec2 screen = m_backend->outputSize();
    TextRaster::Layout layout;
    // One sixtieth of the width, within limits: 1280 pixels give 21, widths under 720 give 12 and
    // those over 1680 give 28.
    layout.pixelSize = static_cast<int>(std::clamp(screen.x / 60.0f, 12.0f, 28.0f));
    layout.wrapWidth = static_cast<int>(screen.x - 16);
    const Texture* tex = m_timingsText.get(*m_backend, m_timingsLine, layout);
    if (!tex) return;
    const Vec2 size{static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    // Quads are placed by their centre, so half the size is added to leave a margin of 8 pixels.
    const Vec2 centre{8 + size.x * 0.5f, 8 + size.y * 0.5f};
    DrawQuad back;
    back.center = centre;
    back.size = size + Vec2{8, 4};
    back.tint = Color{0, 0, 0, 0.6f};
    m_backend->drawQuad(back);
    DrawQuad q;
    q.texture = tex;
    q.center = centre;
    q.size = size;
    m_backend->drawQuad(q);
}

void RenderSystem::drawNotice(const std::string& text) {
    if (text.empty() || !m_backend->drawsPixels()) return;
    const Vec2 screen = m_backend->outputSize();
    TextRaster::Layout layout;
    layout.pixelSize = static_cast<int>(std::clamp(screen.x / 40.0f, 14.0f, 32.0f));
    // The lower limit matters because TextRaster takes a wrap width of 0 or less as no wrapping at
    // all.
    layout.wrapWidth = static_cast<int>(std::max(16.0f, screen.x - 32));
    const Texture* tex = m_noticeText.get(*m_backend, text, layout);
    if (!tex) return;
    const Vec2 size{static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    DrawQuad back;
    // The strip ends exactly at screen.y: with a height of 600 and text 20 high, the centre is 582
    // and the size 36, covering 564 to 600.
    back.center = {screen.x * 0.5f, screen.y - 8 - size.y * 0.5f};
    back.size = {screen.x, size.y + 16};
    back.tint = Color{0.45f, 0.02f, 0.02f, 0.9f};
    m_backend->drawQuad(back);
    DrawQuad q;
    q.texture = tex;
    q.center = {16 + size.x * 0.5f, back.center.y};
    q.size = size;
    m_backend->drawQuad(q);
}

// --- Debug ----------------------------------------------------------------------------------------

void Debug::drawLine(Vec3 start, Vec3 end, Color color, float duration) {
    // The line is only queued here; it becomes visible if the overlay is on when the frame is
    // drawn.
    Engine::current().module<RenderSystem>().addDebugLine(start, end, color, duration);
}

void Debug::drawRay(Vec3 start, Vec3 dir, Color color, float duration) { drawLine(start, start + dir, color, duration); }

}  // namespace tumblet
