/*
 * Plays tweens and sequences and provides the handle functions that start and control them. The
 * factories in the tween namespace build a core from accessors and a duration, then Tween::start
 * hands it to TweenSystem. For a standalone core, advance() checks the targets, captures the start
 * once, adds the frame time, renders and at the end runs the completion action. A sequence drives
 * its steps through render() instead, from its own timeline position. User code called during a
 * render may kill the animation, so the state flags are tested again afterwards.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Transform.h"
#include "engine/tween/TweenCore.h"
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>

namespace tumblet {
namespace detail {

// --- TweenCore -------------------------------------------------------------------------------------

TweenCore* TweenCore::root() {
    // Climbs the parent links to the outermost sequence. If a parent has expired, the climb stops
    // at the last core still reachable.
    TweenCore* r = this;
    while (r->nested) {
        auto p = r->parent.lock();
        if (!p) break;
        r = p.get();
    }
    return r;
}

void TweenCore::advance(double dt) {
    if (!active()) return;
    // This test comes before begin() and render() because both may reach into the target through
    // its getter or setter.
    if (!targetsAlive()) {
        killed = true;
        return;
    }
    if (!started) {
        started = true;
        begin();
    }
    elapsed += dt;
    // With a duration of 0 this holds on the first call, so the division below is never reached
    // with a zero divisor.
    const bool atEnd = elapsed + kTweenTimeSlack >= duration;
    if (atEnd) elapsed = duration;
    if (!render(atEnd ? 1.0 : elapsed / duration, atEnd)) {
        killed = true;
        return;
    }
    // A setter or callback may have killed or completed this animation during render(); the check
    // keeps finish() from running after that.
    if (atEnd && active()) finish();
}

void TweenCore::finish() {
    // Set before the action runs, so inside the action isComplete() is already true and a kill()
    // on this animation does nothing.
    finished = true;
    // The action is released once it has run: closures may hold on to other objects.
    std::function<void()> action = std::move(completeAction);
    completeAction = nullptr;
    if (action) dispatchChecked(faultTarget(), "tween onComplete", action);
}

void TweenCore::kill(bool complete) {
    if (nested) {
        // The whole outermost sequence is killed, not just this step. If the owning sequence no
        // longer exists, root() returns the step itself and the call has no effect.
        if (TweenCore* r = root(); r != this) r->kill(complete);
        return;
    }
    if (!active()) return;
    if (!complete || !targetsAlive()) {
        killed = true;
        return;
    }
    if (!started) {
        started = true;
        begin();
    }
    elapsed = duration;
    if (!render(1.0, true)) {
        killed = true;
        return;
    }
    if (active()) finish();
}

// --- SequenceCore ----------------------------------------------------------------------------------

void SequenceCore::append(std::shared_ptr<TweenCore> step) {
    // A finished step is accepted and plays again, since its progress is reset below; a killed one
    // is refused.
    if (!step || step->nested || step->killed) return;
    // Refuse cycles: the step may not be this sequence or one that (indirectly) holds it.
    for (TweenCore* a = this;;) {
        if (a == step.get()) return;
        if (!a->nested) break;
        auto p = a->parent.lock();
        if (!p) break;
        a = p.get();
    }
    step->nested = true;
    // The parent link is weak because the sequence's items own the step; a strong link back would
    // keep both alive forever.
    step->parent = weak_from_this();
    step->started = false;
    step->finished = false;
    step->elapsed = 0;
    // The slot starts at the current end of the timeline. Steps of 0.1 s and 0.17 s get starts 0
    // and 0.1, and the sequence lasts 0.27 s.
    m_items.push_back(Item{duration, step, {}});
    duration += step->duration;
}

void SequenceCore::appendCallback(std::function<void()> callback) {
    m_items.push_back(Item{duration, nullptr, std::move(callback)});
}

void SequenceCore::appendInterval(double seconds) {
    // A pause needs no item: it only moves the start of whatever is appended next. Zero, negative
    // and NaN values are ignored.
    if (seconds > 0) duration += seconds;
}

bool SequenceCore::targetsAlive() const {
    // One lost target stops the whole sequence, even if the step that used it has already ended.
    // Callbacks have no target and don't count.
    return std::all_of(m_items.begin(), m_items.end(), [](const Item& i) { return !i.step || i.step->targetsAlive(); });
}

bool SequenceCore::touches(const Object& target) const {
    return std::any_of(m_items.begin(), m_items.end(), [&](const Item& i) { return i.step && i.step->touches(target); });
}

bool SequenceCore::contains(const TweenCore* core) const {
    // Looks only at direct items, not inside nested sequences.
    return std::any_of(m_items.begin(), m_items.end(), [&](const Item& i) { return i.step.get() == core; });
}

bool SequenceCore::render(double t, bool atEnd) {
    // The sequence's own ease maps real progress to a place on the timeline; curves that leave
    // 0..1 (Back, Elastic) are held at the timeline's ends.
    const double at =
        atEnd ? duration : std::clamp(static_cast<double>(evaluate(ease, static_cast<float>(t))), 0.0, 1.0) * duration;
    return renderTimeline(at, atEnd);
}

bool SequenceCore::renderTimeline(double at, bool atEnd) {
    // Whether the timeline has reached `position`. What sits at the very end waits for the real end
    // of the sequence: an ease that flattens out there (OutQuart) would otherwise bring the
    // timeline within the slack of its end a frame early.
    auto reached = [&](double position) {
        if (atEnd) return true;
        if (position + kTweenTimeSlack >= duration) return false;
        return at + kTweenTimeSlack >= position;
    };
    // Index loop and copies: callbacks may append to this sequence (the vector may grow).
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (!active()) return true;             // a callback killed the sequence
        if (!reached(m_items[i].start)) break;  // starts never decrease
        if (!m_items[i].step) {
            if (m_items[i].fired) continue;
            // Marked before the call, so a callback that completes its own sequence doesn't run
            // again in the nested render, nor when a Bounce ease moves the timeline back and
            // forth.
            m_items[i].fired = true;
            std::function<void()> callback = m_items[i].callback;
            if (callback && !dispatchChecked(nullptr, "sequence callback", callback)) return false;
            continue;
        }
        const std::shared_ptr<TweenCore> step = m_items[i].step;
        const double start = m_items[i].start;
        // Checked again here because an earlier callback in this same pass may have destroyed the
        // target.
        if (!step->targetsAlive()) {
            killed = true;
            return true;
        }
        // The start value is captured only now, after earlier steps have written their end values.
        if (!step->started) {
            step->started = true;
            step->begin();
        }
        if (reached(start + step->duration)) {
            // A step already at its end isn't written again, otherwise it would overwrite the
            // value a later step is animating on the same target.
            if (m_items[i].atEnd) continue;
            m_items[i].atEnd = true;
            step->elapsed = step->duration;
            if (!step->render(1.0, true)) return false;
            if (!active()) return true;
            // The completion action runs once, even if the timeline moves back into the step and
            // reaches its end again.
            if (!step->finished) step->finish();
        } else {
            m_items[i].atEnd = false;
            step->elapsed = at - start;
            // With slots of 0.1 s and 0.17 s, position 0.185 gives the second step progress 0.085
            // / 0.17 = 0.5, which its own ease then shapes. Within the slack the progress can be
            // slightly negative; evaluate() turns that into 0.
            if (!step->render(step->duration > 0 ? (at - start) / step->duration : 1.0, false)) return false;
        }
    }
    return true;
}

}  // namespace detail

// --- handles ---------------------------------------------------------------------------------------

Tween Tween::start(std::shared_ptr<detail::TweenCore> core) {
    TweenSystem::get().add(core);
    return Tween(std::move(core));
}

Tween& Tween::setEase(Ease ease) {
    if (m_core) m_core->ease = ease;
    return *this;
}

Tween& Tween::onComplete(std::function<void()> action) {
    if (m_core) m_core->completeAction = std::move(action);
    return *this;
}

Tween& Tween::setUnscaled(bool unscaled) {
    if (m_core) m_core->unscaled = unscaled;
    return *this;
}

void Tween::kill(bool complete) {
    if (m_core) m_core->kill(complete);
}

bool Tween::isActive() const { return m_core && m_core->active(); }
bool Tween::isComplete() const { return m_core && m_core->finished; }
float Tween::duration() const { return m_core ? static_cast<float>(m_core->duration) : 0.0f; }
float Tween::elapsed() const { return m_core ? static_cast<float>(m_core->elapsed) : 0.0f; }
Ease Tween::ease() const { return m_core ? m_core->ease : kDefaultEase; }
bool Tween::unscaled() const { return m_core && m_core->unscaled; }

Sequence Sequence::create() {
    auto core = std::make_shared<detail::SequenceCore>();
    TweenSystem::get().add(core);
    return Sequence(std::move(core));
}

// The cast holds because create() gives a Sequence a SequenceCore; an empty handle yields nullptr.
detail::SequenceCore* Sequence::sequenceCore() const { return static_cast<detail::SequenceCore*>(m_core.get()); }

Sequence& Sequence::append(Tween step) {
    if (auto* s = sequenceCore()) s->append(step.core());
    return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> callback) {
    if (auto* s = sequenceCore()) s->appendCallback(std::move(callback));
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    if (auto* s = sequenceCore()) s->appendInterval(seconds);
    return *this;
}

// --- starting animations ---------------------------------------------------------------------------

namespace tween {
namespace {

// Negative, infinite and NaN durations become 0, so the animation lands on its target at its first
// advance.
double checkedDuration(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }

template <typename V>
Tween startProperty(Ref<Object> target, typename detail::PropertyTween<V>::Getter get,
                    typename detail::PropertyTween<V>::Setter set, V to, float duration) {
    auto core = std::make_shared<detail::PropertyTween<V>>(std::move(target), std::move(get), std::move(set), to);
    core->duration = checkedDuration(duration);
    return Tween::start(std::move(core));
}

}  // namespace

Tween localMove(Transform& target, Vec3 to, float duration) {
    // The closures hold a Ref rather than the raw reference, since they can outlive the transform.
    Ref<Transform> t(target);
    return startProperty<Vec3>(
        t, [t] { return t->localPosition(); }, [t](const Vec3& v) { t->setLocalPosition(v); }, to, duration);
}

Tween localMoveX(Transform& target, float x, float duration) {
    Ref<Transform> t(target);
    return startProperty<float>(
        t, [t] { return t->localPosition().x; },
        [t](const float& v) {
            // The position is read afresh on each write and only x replaced, so a localMoveY on
            // the same transform can run alongside.
            Vec3 p = t->localPosition();
            p.x = v;
            t->setLocalPosition(p);
        },
        x, duration);
}

Tween localMoveY(Transform& target, float y, float duration) {
    Ref<Transform> t(target);
    return startProperty<float>(
        t, [t] { return t->localPosition().y; },
        [t](const float& v) {
            Vec3 p = t->localPosition();
            p.y = v;
            t->setLocalPosition(p);
        },
        y, duration);
}

Tween scale(Transform& target, Vec3 to, float duration) {
    Ref<Transform> t(target);
    return startProperty<Vec3>(
        t, [t] { return t->localScale(); }, [t](const Vec3& v) { t->setLocalScale(v); }, to, duration);
}

Tween value(float from, float to, float duration, std::function<void(float)> onUpdate, Ref<Object> owner) {
    // Read before `owner` is moved into the core below.
    const bool hasOwner = static_cast<bool>(owner);
    auto set = [f = std::move(onUpdate)](const float& v) {
        if (f) f(v);
    };
    auto core = std::make_shared<detail::PropertyTween<float>>(std::move(owner), hasOwner, std::move(set), from, to);
    core->duration = checkedDuration(duration);
    return Tween::start(std::move(core));
}

Sequence sequence() { return Sequence::create(); }

int kill(const Object& target, bool complete) { return TweenSystem::get().killTweensOf(target, complete); }

}  // namespace tween
}  // namespace tumblet
