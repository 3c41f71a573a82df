#pragma once
// Value animations: a tween moves one value of one target (a transform's local position or scale,
// an opacity, a plain float) from where it is to a target value over a duration; a sequence plays
// tweens one after another, with callbacks between them. The tween module advances them all once a
// frame (step 8); see docs/tween.md for the timing rules.
//
//   tween::scale(panel, {1, 1, 1}, 0.3f).setEase(Ease::OutBack).setUnscaled();
//   tween::sequence()
//       .append(tween::scale(panel, {1.05f, 1.05f, 1}, 0.1f))
//       .append(tween::scale(panel, {0.8f, 0.8f, 1}, 0.17f))
//       .appendCallback([this] { hidePanel(); })
//       .setUnscaled();
//
// Timing: an animation started during a frame first moves at the next frame's step 8, by that
// frame's time; it completes in the first frame whose summed time reaches its duration, landing
// exactly on its target value. So a 0.45 s animation completes in the same frame as a 0.45 s
// delayed call asked for at the same moment.
//
// Targets are held by reference handles: once a target is destroyed, every animation of it stops
// without touching it and without running its completion action. Setters, update functions and
// callbacks run through the engine's dispatcher; a fault in one is one log line and ends that
// animation (as a fault ends a timed routine).

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <memory>

namespace tumblet {

class Transform;
class Graphic;
class Image;
class CanvasGroup;

namespace detail {
class TweenCore;
class SequenceCore;
}  // namespace detail

/// A handle to one animation. Copies refer to the same animation; the animation runs whether or not
/// a handle is kept. An empty handle (default-constructed) ignores every call.
class Tween {
public:
    Tween() = default;

    /// The curve of this animation. Default: Ease::OutQuad (Linear for a sequence).
    Tween& setEase(Ease ease);
    /// Runs once, when the animation reaches its end (not when it is killed or its target dies).
    /// Replaces an earlier action.
    Tween& onComplete(std::function<void()> action);
    /// True: advances by real time, so it runs while the time scale is 0. Default: false (scaled).
    /// Inside a sequence the sequence's setting counts.
    Tween& setUnscaled(bool unscaled = true);

    /// Stops the animation where it is; with `complete`, jumps to its end and runs its completion
    /// action first. Inside a sequence, kills the sequence it belongs to.
    void kill(bool complete = false);

    /// Not yet at its end and not killed.
    bool isActive() const;
    /// Reached its end (its completion action has run).
    bool isComplete() const;
    float duration() const;
    /// Time the animation has advanced so far (0 until its first frame).
    float elapsed() const;
    Ease ease() const;
    bool unscaled() const;

    bool valid() const { return static_cast<bool>(m_core); }
    explicit operator bool() const { return valid(); }
    bool operator==(const Tween& o) const { return m_core == o.m_core; }

    const std::shared_ptr<detail::TweenCore>& core() const { return m_core; }
    /// Wraps an animation and hands it to the tween module of the current engine.
    static Tween start(std::shared_ptr<detail::TweenCore> core);

protected:
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : m_core(std::move(core)) {}
    std::shared_ptr<detail::TweenCore> m_core;
};

/// Animations played one after another on one timeline. Its own ease (default Linear) shapes the
/// whole timeline; each appended tween keeps its own ease inside its slot. An appended tween
/// belongs to the sequence from then on: it no longer runs on its own, and it captures its start
/// value when the timeline reaches it (so it starts from where the previous step left the target).
class Sequence : public Tween {
public:
    Sequence() = default;

    /// Adds `step` after everything appended so far. A tween already in a sequence, the sequence
    /// itself, or an empty handle is ignored.
    Sequence& append(Tween step);
    /// Adds a call at the current end of the timeline.
    Sequence& appendCallback(std::function<void()> callback);
    /// Adds a pause of `seconds`.
    Sequence& appendInterval(float seconds);

    Sequence& setEase(Ease ease) {
        Tween::setEase(ease);
        return *this;
    }
    Sequence& setUnscaled(bool unscaled = true) {
        Tween::setUnscaled(unscaled);
        return *this;
    }
    Sequence& onComplete(std::function<void()> action) {
        Tween::onComplete(std::move(action));
        return *this;
    }

    static Sequence create();

private:
    explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
    detail::SequenceCore* sequenceCore() const;
};

namespace tween {

/// The transform's local position to `to`.
Tween localMove(Transform& target, Vec3 to, float duration);
/// Only the local x (or y) of the position; the other coordinates stay free for other code.
Tween localMoveX(Transform& target, float x, float duration);
Tween localMoveY(Transform& target, float y, float duration);
/// The transform's local scale to `to`.
Tween scale(Transform& target, Vec3 to, float duration);
/// The opacity (colour alpha) of a UI image or other graphic to `alpha`; the colour stays.
Tween fade(Image& target, float alpha, float duration);
Tween fade(Graphic& target, float alpha, float duration);
/// The alpha of an opacity group to `alpha` (0..1).
Tween fade(CanvasGroup& target, float alpha, float duration);
/// A float from `from` to `to`, handed to `onUpdate` each frame. With an `owner`, the animation
/// stops once the owner is destroyed; without one it runs to its end (across scene loads too).
Tween value(float from, float to, float duration, std::function<void(float)> onUpdate, Ref<Object> owner = {});
/// An empty sequence, already running (it completes at once unless something is appended before
/// the next frame).
Sequence sequence();
/// Kills every animation (sequences included) that touches `target`; returns how many.
int kill(const Object& target, bool complete = false);

}  // namespace tween
}  // namespace tumblet
