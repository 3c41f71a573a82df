// Tweens of UI opacity: a graphic's colour alpha and an opacity group's alpha.

#include "engine/tween/Tween.h"
#include "engine/tween/TweenCore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

#include <cmath>

namespace tumblet::tween {

namespace {
// NaN, infinite, zero and negative durations all become 0, so the tween core gets a finite,
// non-negative length.
double checkedDuration(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }

Tween startFloat(Ref<Object> target, std::function<float()> get, std::function<void(const float&)> set, float to,
                 float duration) {
    auto core = std::make_shared<detail::PropertyTween<float>>(std::move(target), std::move(get), std::move(set), to);
    core->duration = checkedDuration(duration);
    return Tween::start(std::move(core));
}
}  // namespace

Tween fade(Graphic& target, float alpha, float duration) {
    // The accessors run on later frames, after this call has returned, so both lambdas capture the
    // Ref by value.
    Ref<Graphic> g(target);
    return startFloat(
        g, [g] { return g->color().a; },
        [g](const float& a) {
            // The colour is read afresh at each step and only its alpha replaced, so red, green
            // and blue set by other code during the fade survive.
            Color c = g->color();
            c.a = a;
            g->setColor(c);
        },
        alpha, duration);
}

// The cast picks the Graphic overload; without it the call would resolve to this function again
// and recurse forever.
Tween fade(Image& target, float alpha, float duration) { return fade(static_cast<Graphic&>(target), alpha, duration); }

Tween fade(CanvasGroup& target, float alpha, float duration) {
    Ref<CanvasGroup> g(target);
    return startFloat(
        g, [g] { return g->alpha(); }, [g](const float& a) { g->setAlpha(a); }, alpha, duration);
}

}  // namespace tumblet::tween
