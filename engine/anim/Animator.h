#pragma once
// Plays an animation controller (AnimatorController) on its scene object: holds the parameter
// values, the current state and its time, poses the object and its children from the state's clip
// and calls the clip's events on the object's behaviours.
//
// Scene files: {"type": "Animator", "controller": "anim/hero.json", "speed": 1}. Setting the
// controller binds it to the object: every child path, component and event method the clips name
// must exist then, or the load fails naming the controller file and the place.
//
// When it runs: frame step 8 (AnimatorSystem::animate, after delayed calls, timed routines and
// tweens), in scaled time, while the component is enabled and its object active. Parameters set in
// steps 5-7 are seen by the same frame's evaluation. Each frame:
//   1. a state entered by play() or by binding (or a transition of the last frame) starts: its
//      events at time 0 fire and its pose at time 0 is applied; nothing else that frame;
//   2. otherwise the transitions are tried, any-state ones first, then the state's own, in file
//      order; the first whose conditions hold (and whose exit time has been reached) switches to
//      its state at time 0, resets the triggers it tested, and starts that state as in 1;
//   3. otherwise the state's time advances by frame time x state speed x `speed`. Events passed
//      over fire in time order, once per pass of the clip (several passes in one long frame fire
//      each event once per pass); an exit-time transition whose conditions hold stops the advance
//      at its exit time: the events up to that time fire, then it switches as in 2. Then the pose
//      at the new time is applied.
// At most one transition happens per frame. A state left early fires none of its later events.
//
// Normalised time is state time ÷ clip length: it grows past 1 on a looping state (2.5 is half way
// through the third pass) and on a finished non-looping one (whose pose holds at the end).
// An unknown parameter name, or one of another type, is one log line per animator and name; the
// call does nothing else. The state and parameters persist while the component is disabled.

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"
#include "engine/reflect/Reflect.h"

#include <any>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tumblet {

class Animator : public Component {
    TUMBLET_COMPONENT(Animator)
public:
    Animator();
    ~Animator() override;
    // Animators come from blocks of their own, one after the other (see Animator.cpp).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // `speed` (below, with the frame's data) multiplies the time of every state. Default 1.

    /// Binds the controller asset `assetName` ("anim/hero.json"); "" unbinds. Parameters take their
    /// defaults and the default state starts at the next frame. Throws LoadError naming the
    /// controller file and place when the controller does not fit this object.
    void setController(const std::string& assetName);
    /// The same with a controller already read (tests, tools).
    void setController(std::shared_ptr<const AnimatorController> controller);
    const std::string& controllerName() const;
    const AnimatorController* controller() const { return m_controller.get(); }

    void setBool(std::string_view name, bool value) {
        if (const int i = index(name, AnimParamType::Bool); i >= 0) valueAt(i).b = value;
        else unknownParameter(name, AnimParamType::Bool, "setBool");
    }
    void setInteger(std::string_view name, int value) {
        if (const int i = index(name, AnimParamType::Int); i >= 0) valueAt(i).i = value;
        else unknownParameter(name, AnimParamType::Int, "setInteger");
    }
    void setFloat(std::string_view name, float value) {
        if (const int i = index(name, AnimParamType::Float); i >= 0) valueAt(i).f = value;
        else unknownParameter(name, AnimParamType::Float, "setFloat");
    }
    void setTrigger(std::string_view name) {
        if (const int i = index(name, AnimParamType::Trigger); i >= 0) valueAt(i).b = true;
        else unknownParameter(name, AnimParamType::Trigger, "setTrigger");
    }
    void resetTrigger(std::string_view name) {
        if (const int i = index(name, AnimParamType::Trigger); i >= 0) valueAt(i).b = false;
        else unknownParameter(name, AnimParamType::Trigger, "resetTrigger");
    }
    bool getBool(std::string_view name) const;  ///< bools and triggers
    int getInteger(std::string_view name) const;
    float getFloat(std::string_view name) const;

    /// The current state's name ("" without a controller).
    const std::string& currentStateName() const;
    /// State time ÷ clip length (see above).
    float normalizedTime() const;
    bool isInState(std::string_view state) const;
    /// Index of the current state in the controller's states (-1 without a controller).
    int currentStateIndex() const { return m_state; }
    /// Counts state entries (play(), transitions, binding): it changes when a state is entered
    /// again, which the state's index alone does not show.
    unsigned stateEntries() const { return m_entries; }
    /// Switches at once to `state` at time 0 (its time-0 events fire at the next frame's step 8);
    /// an unknown state is one log line.
    void play(std::string_view state);

    /// One frame's evaluation with `dt` seconds of scaled time.
    void update(double dt);
    /// update(dt) of each animator of `list` in [0, n) (null ones skipped), as AnimatorSystem's
    /// walk does it; the list may grow meanwhile.
    static void updateAll(const std::vector<Animator*>& list, std::size_t n, double dt);

    void onEnable() override;
    void onDisable() override;

private:
    friend class AnimatorSystem;
    /// A parameter's value: the member of its type is the one written and read.
    union Value {
        float f;
        int i;
        bool b;
    };
    /// A curve of a clip as bound to this object, as a frame poses it: what it writes, the key
    /// spans it samples and the key in effect at the last pose. 24 bytes; the curve itself, read
    /// only when the key moves on, is in m_opCurves.
    struct PoseOp {
        enum class Target : std::uint8_t { Transform, Object, SpriteRenderer, Image, Graphic, Collider };
        // What the curve writes, as the class that `kind` says (a Transform, a GameObject, a
        // Component), or the sprite field of a sprite renderer or UI image; nullptr once its
        // owner is gone. The animated object's own transform and object live as long as the
        // animator; anything else (children, components) may go first, which its life handle
        // tells (see refreshTargets).
        void* slot = nullptr;
        const AnimCurve::Span* spans = nullptr;  // the curve's
        std::uint32_t key = 0;                   // tried first: mostly still in effect
        AnimProperty property = AnimProperty::LocalPosition;
        Target kind = Target::Transform;
        bool keepZ = false;  // a vector curve of [x, y] keys
        bool zOnly = false;  // a rotation curve of degrees about z
    };
    struct Receiver {
        Ref<Component> component;
        const MethodInfo* method = nullptr;
    };
    struct BoundEvent {
        const AnimEvent* event = nullptr;
        std::any argument;
        std::vector<Receiver> receivers;  // the object's components with the method, in order
    };
    /// One clip of the controller as bound to this object: its ranges in m_curves and m_events.
    struct BoundClip {
        const AnimationClip* clip = nullptr;  // nullptr: a state without a clip
        // Curves in three runs, each of one kind, so that posing needs no switch per curve:
        // transform curves, then sprite curves, then the rest.
        std::uint32_t firstCurve = 0, transformCount = 0, spriteCount = 0, otherCount = 0;
        std::uint32_t firstEvent = 0;
    };

    // Binding (setController): every clip's curves and events found on this object.
    void bind();
    void bindClip(const AnimationClip& clip);
    PoseOp bindCurve(const AnimationClip& clip, const AnimCurve& curve, const detail::Life*& life);
    BoundEvent bindEvent(const AnimationClip& clip, const AnimEvent& event);
    void reset();
    void enter(int state);
    void startState();
    /// One frame (update), written out where the module's walk calls it.
    void step(double dt);
    /// The rest of a frame whose time reaches `target`, when a transition is to be tried or an
    /// exit time or event is due.
    void advance(double target);
    bool conditionsHold(const AnimTransition& t) const;
    const AnimTransition* readyTransition() const;
    /// The exit-time transition whose conditions hold and whose time is the first in
    /// (m_time, `target`]; `target` becomes that time. nullptr when none.
    const AnimTransition* exitWithin(double& target) const;
    void take(const AnimTransition& t);
    /// Fires the events of the current clip in (from, to] of state time (from inclusive when
    /// `includeFrom`); false when an event switched the state (stop at once).
    bool fireEvents(double from, double to, bool includeFrom);
    /// Calls event `i` of the current clip on its receivers; false when a receiver bound a
    /// controller (the bindings are gone) or switched the state.
    bool fireEvent(std::size_t i, unsigned entries, std::uint64_t bindings);
    /// The state time of the first event after `after` (infinity when none is left).
    double nextEventAfter(double after) const;
    void pose(double stateTime);
    void posePlan(double stateTime);  // pose(), written out where the frame's walk calls it
    /// Poses the runs of `op` at clip time `t`.
    void poseRuns(PoseOp* op, std::uint32_t transforms, std::uint32_t sprites, std::uint32_t others, float t);
    /// A plan that does not fit beside the frame's data.
    void poseLongPlan(float t);
    /// The span of `op`'s key in effect at `t` (the result does not depend on the key tried).
    const AnimCurve::Span& span(PoseOp& op, float t) {
        const AnimCurve::Span* s = op.spans + op.key;
        if (t >= s->from && t < s->to) [[likely]]
            return *s;
        op.key = static_cast<std::uint32_t>(curveOf(op).keyAt(t));
        return op.spans[op.key];
    }
    /// The curve of an operation of the current plan.
    const AnimCurve& curveOf(const PoseOp& op) const {
        const std::size_t i = m_planInline ? m_clip.firstCurve + static_cast<std::size_t>(&op - m_inlinePlan)
                                           : static_cast<std::size_t>(&op - m_ops.data());
        return *m_opCurves[i];
    }
    /// The time within the current clip at `stateTime`, past the end of the current pass: a
    /// looping clip moves on to the pass it falls in.
    float nextPass(double stateTime);
    /// Drops the targets that are gone from m_ops and the plan (some life handle turned null
    /// since m_livesSeen).
    void refreshTargets();
    /// Works out m_wakeAt.
    void updateWake();
    static void poseScaleOrRotation(const PoseOp& op, Transform& tr, const std::array<float, 4>& v);
    void poseOthers(PoseOp* op, PoseOp* end, float t);
    Value& valueAt(int i) {
        return static_cast<std::size_t>(i) < kInlineValues ? m_inlineValues[i] : m_moreValues[i - kInlineValues];
    }
    const Value& valueAt(int i) const {
        return static_cast<std::size_t>(i) < kInlineValues ? m_inlineValues[i] : m_moreValues[i - kInlineValues];
    }
    /// The index of parameter `name` of type `type`, or -1. Inline: games call it for every
    /// parameter they set each frame. A name written in the call ("speed") has a length known
    /// where the call is compiled: the comparison of its characters is then a word or two.
    int index(std::string_view name, AnimParamType type) const {
        const AnimParameterKey* keys = m_keys;
        for (const AnimParameterKey *k = keys, *end = keys + m_keyCount; k != end; ++k)
            if (k->size == name.size() && (name.empty() || std::memcmp(k->name, name.data(), name.size()) == 0))
                return k->type == type ? static_cast<int>(k - keys) : -1;
        return -1;
    }
    /// The log line for a name that is unknown or of another type, once per name.
    void unknownParameter(std::string_view name, AnimParamType type, const char* call) const;
    float clipLength() const { return m_length; }

    // The members are laid out by the cache lines a frame touches (animators are made at the
    // start of a line): a frame of a thousand animators is bound by the lines it reads. Line 0
    // holds the base class and what only frames with an event or exit due read; lines 1 and 2
    // everything an ordinary frame reads, the game's parameter calls and the pose plan of a
    // state of up to two curves included.
    double m_nextEventAt = 0;  // state time of the next event due (below 0: not worked out)
    int m_state = -1;
    unsigned m_entries = 0;  // counts state entries, to notice a switch made by an event

    const AnimParameterKey* m_keys = nullptr;  // the controller's parameterKeys (m_keyCount of them)
    std::uint32_t m_keyCount = 0;
    float m_length = 1;  // the clip's length (1 without a clip)
    // The first parameters' values; the rest, of a long parameter list, in m_moreValues.
    static constexpr std::size_t kInlineValues = 4;
    Value m_inlineValues[kInlineValues]{};

public:
    /// Multiplies the time of every state. Default 1.
    float speed = 1;

private:
    float m_stateSpeed = 1;
    double m_time = 0;              // state time in seconds of clip time
    double m_wakeAt = 0;            // the earlier of m_firstExitAt and the next event (with a clip)
    double m_passStart = 0;         // state time at which the current pass of a looping clip began
    std::uint64_t m_livesSeen = 0;  // detail::lifeEnds when the targets were last checked
    // Without a controller, the current state begins at the next update, or it runs: one byte
    // that a frame tests first.
    enum class Mode : std::uint8_t { None, Starting, Running };
    Mode m_mode = Mode::None;
    // The current state's curves, in three runs each of one kind, so that posing needs no
    // switch per curve: transform curves, then sprite curves, then the rest. In m_inlinePlan
    // when they fit (the counts are then these), else at the clip's place in m_ops (the counts
    // are m_clip's).
    std::uint8_t m_transformOps = 0, m_spriteOps = 0, m_otherOps = 0;
    bool m_hasClip = false;
    bool m_planInline = true;
    static constexpr std::size_t kInlinePlan = 4;
    PoseOp m_inlinePlan[kInlinePlan];

    const AnimState* m_stateInfo = nullptr;  // the current state's data, looked up on entry
    bool m_scanEveryFrame = false;           // any-state transitions, or some without an exit time
    bool m_hasAnyState = false;              // the controller has any-state transitions
    double m_firstExitAt = 0;                // state time of the state's earliest exit time (infinity: none)
    std::shared_ptr<const AnimatorController> m_controller;
    BoundClip m_clip;  // the current state's bound clip, copied on entry
    std::vector<Value> m_moreValues;
    // Bindings of every clip, in one block each; m_opLives[i] is the life handle of m_ops[i]'s
    // target (nullptr for the animated object's own transform and object), m_opCurves[i] its
    // curve.
    std::vector<BoundClip> m_bound;
    std::vector<PoseOp> m_ops;
    std::vector<const detail::Life*> m_opLives;
    std::vector<const AnimCurve*> m_opCurves;
    std::vector<BoundEvent> m_events;
    std::vector<std::shared_ptr<detail::Life>> m_targetLives;  // keep the curves' targets' handles
    std::uint64_t m_bindings = 0;                              // counts setController calls, to notice bindings freed by an event
    mutable std::vector<std::string> m_warned;                 // unknown names already logged
    std::size_t m_slot = static_cast<std::size_t>(-1);         // index in AnimatorSystem's list
};

}  // namespace tumblet
