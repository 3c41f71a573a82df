#pragma once
// The animations behind Tween handles (internal to engine/tween). A core knows its targets, how to
// capture its start and how to write its state at a given progress; the tween module and sequences
// drive it through advance().

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <memory>
#include <vector>

namespace tumblet::detail {

/// Sums of frame times are compared with this slack, like the engine's delayed calls, so that five
/// 0.02 s frames complete a 0.1 s animation.
inline constexpr double kTweenTimeSlack = 1e-6;

/// Runs `f` through the dispatcher; false when it faulted (the fault is logged).
template <typename F>
bool dispatchChecked(const Component* target, const char* hook, F&& f) {
    bool ok = false;
    Engine::dispatch(target, hook, [&] {
        f();
        ok = true;
    });
    return ok;
}

class TweenCore : public std::enable_shared_from_this<TweenCore> {
public:
    virtual ~TweenCore() = default;

    /// Whether every object the animation touches still exists.
    virtual bool targetsAlive() const = 0;
    /// Whether the animation touches `target`.
    virtual bool touches(const Object& target) const = 0;
    /// Captures the start state, the first time the animation is reached.
    virtual void begin() {}
    /// Writes the state at progress `t` (0..1, before easing); `atEnd` writes the exact end state.
    /// False when a fault ended the animation.
    virtual bool render(double t, bool atEnd) = 0;
    /// The component named in fault lines, or nullptr.
    virtual const Component* faultTarget() const { return nullptr; }

    /// Adds `dt` to the elapsed time and writes the new state; runs the completion action at the
    /// end. Kills the animation silently when a target is gone, or after a fault.
    void advance(double dt);
    /// Ends the animation now; with `complete`, writes the end state and runs the completion action.
    void kill(bool complete);
    /// Marks the end and runs the completion action (through the dispatcher).
    void finish();

    bool active() const { return !finished && !killed; }
    /// The sequence this animation belongs to (nullptr for a standalone one).
    TweenCore* root();

    double duration = 0;
    double elapsed = 0;
    Ease ease = kDefaultEase;
    bool unscaled = false;
    bool started = false;   // begin() has run
    bool finished = false;  // reached its end
    bool killed = false;
    int createdFrame = 0;             // the frame whose step 8 skips it (it first moves one frame later)
    bool nested = false;              // appended to a sequence: only the sequence drives it
    std::weak_ptr<TweenCore> parent;  // the owning sequence, when nested
    std::function<void()> completeAction;
};

/// A tween of one value of one target, through a getter and a setter.
template <typename V>
class PropertyTween : public TweenCore {
public:
    using Getter = std::function<V()>;
    using Setter = std::function<void(const V&)>;

    PropertyTween(Ref<Object> target, Getter get, Setter set, V to)
        : m_target(std::move(target)), m_get(std::move(get)), m_set(std::move(set)), m_to(to) {}
    /// A tween with a fixed start value; `hasTarget` false: runs without any target.
    PropertyTween(Ref<Object> target, bool hasTarget, Setter set, V from, V to)
        : m_target(std::move(target)), m_set(std::move(set)), m_from(from), m_to(to), m_hasTarget(hasTarget) {}

    bool targetsAlive() const override { return !m_hasTarget || static_cast<bool>(m_target); }
    bool touches(const Object& target) const override { return m_hasTarget && m_target.get() == &target; }
    void begin() override {
        if (m_get) m_from = m_get();
    }
    bool render(double t, bool atEnd) override {
        const V v = atEnd ? m_to : m_from + (m_to - m_from) * evaluate(ease, static_cast<float>(t));
        return dispatchChecked(faultTarget(), "tween", [&] { m_set(v); });
    }
    const Component* faultTarget() const override { return dynamic_cast<const Component*>(m_target.get()); }

private:
    Ref<Object> m_target;
    Getter m_get;
    Setter m_set;
    V m_from{};
    V m_to{};
    bool m_hasTarget = true;
};

/// A timeline of tweens and callbacks.
class SequenceCore : public TweenCore {
public:
    SequenceCore() { ease = Ease::Linear; }

    void append(std::shared_ptr<TweenCore> step);
    void appendCallback(std::function<void()> callback);
    void appendInterval(double seconds);

    bool targetsAlive() const override;
    bool touches(const Object& target) const override;
    bool render(double t, bool atEnd) override;
    bool contains(const TweenCore* core) const;

private:
    struct Item {
        double start = 0;
        std::shared_ptr<TweenCore> step;  // null for a callback
        std::function<void()> callback;
        bool fired = false;  // callback ran
        bool atEnd = false;  // step's end state written (cleared if the timeline runs back into it)
    };
    /// Writes every item up to timeline position `at` (seconds); false after a fault.
    bool renderTimeline(double at, bool atEnd);

    std::vector<Item> m_items;
};

}  // namespace tumblet::detail
