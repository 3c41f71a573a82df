/*
 * Fits a UI root to the screen. reference() picks the layout resolution, scaleFactor() turns it
 * and the screen size into one uniform scale, and size() and fitToScreen() both build on that
 * scale. Nothing is cached, so a changed window or setting takes effect at the next call.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/UiSystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(Canvas) {
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("screenMatchMode", &Canvas::screenMatchMode);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.field("sortingOrder", &Canvas::sortingOrder);
}

Vec2 Canvas::reference() const {
    // Both sides must be positive for a source to count, so (800, 0) falls through to the scene's
    // setting and then to 1080 x 1920. The result is therefore always positive, which the
    // divisions in scaleFactor() rely on.
    if (referenceResolution.x > 0 && referenceResolution.y > 0) return referenceResolution;
    const Engine& e = Engine::current();
    const auto& s = e.sceneSettings();
    if (auto it = s.find("referenceResolution");
        it != s.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        const Vec2 r{(*it)[0].get<float>(), (*it)[1].get<float>()};
        if (r.x > 0 && r.y > 0) return r;
    }
    return {1080, 1920};
}

float Canvas::scaleFactor() const {
    const Vec2 screen = Engine::current().screenSize();
    const Vec2 ref = reference();
    // Without a screen area the ratios would be zero or negative, which breaks the logarithms here
    // and the division in size().
    if (screen.x <= 0 || screen.y <= 0) return 1;
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(screen.x / ref.x, screen.y / ref.y);
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(screen.x / ref.x, screen.y / ref.y);
    const float m = math::clamp01(matchWidthOrHeight);
    const float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
    // Blending the logarithms gives a geometric mean. A 2160 x 960 screen with a 1080 x 1920
    // reference has ratios 2 and 0.5, so the logs are 1 and -1; at m = 0.5 the scale is 1, where a
    // plain average would give 1.25.
    return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::size() const { return Engine::current().screenSize() / scaleFactor(); }

void Canvas::fitToScreen() {
    Transform& t = transform();
    const Vec2 screen = Engine::current().screenSize();
    const float s = scaleFactor();
    // Touch the transform only when something changed: other systems watch transform versions.
    const Vec3 center(screen * 0.5f, 0);
    // Without a parent, local and world values are the same, so the local ones can be compared and
    // set directly.
    if (!t.parent()) {
        if (t.localPosition() != center) t.setLocalPosition(center);
        if (t.localScale() != Vec3(s, s, 1)) t.setLocalScale({s, s, 1});
        if (!(t.localRotation() == Quat::identity())) t.setLocalRotation(Quat::identity());
        return;
    }
    if (t.position() != center) t.setPosition(center);
    const Vec3 ps = t.parent()->lossyScale();
    // Dividing by the parent's scale cancels it: for s = 2 under a parent scaled by 4 the local
    // scale is 0.5. A parent axis scaled to 0 cannot be cancelled, so s is used as it is.
    const Vec3 want{ps.x != 0 ? s / ps.x : s, ps.y != 0 ? s / ps.y : s, 1};
    if (t.localScale() != want) t.setLocalScale(want);
}

void Canvas::onEnable() { Engine::current().module<UiSystem>().addCanvas(*this); }

void Canvas::onDisable() {
    if (auto* u = Engine::current().findModule<UiSystem>()) u->removeCanvas(*this);
}

}  // namespace tumblet
