#include "engine/anim/Animator.h"

#include "engine/anim/AnimJson.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

namespace tumblet {

namespace {

/// The parameter values as dumps show them: {"jump": false, "speed": 1}.
struct AnimatorParameterDump {
    nlohmann::json value;
};

/// Event arguments that name objects resolve them below the animated object.
class BelowObject : public LoadContext {
public:
    explicit BelowObject(GameObject& root) : m_root(root) {}
    GameObject& resolveObject(const std::string& path) override;

private:
    // A plain reference is enough: bind creates the context on its stack for the parsing of one
    // argument.
    GameObject& m_root;
};

/// The descendant of `root` at `path` ("" is root itself), or nullptr; `missing` gets the first
/// name not found and `parentPath` the path of its parent.
Transform* descendant(Transform& root, const std::string& path, std::string* missing = nullptr,
                      std::string* parentPath = nullptr) {
    Transform* t = &root;
    std::size_t start = 0;
    while (t && start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        Transform* next = t->find(name);
        if (!next) {
            if (missing) *missing = name;
            if (parentPath) *parentPath = start == 0 ? std::string() : path.substr(0, start - 1);
            return nullptr;
        }
        t = next;
        start = slash == std::string::npos ? path.size() : slash + 1;
    }
    return t;
}

/// The first collider of `g`, or the first of class `component` when one is named.
Collider2D* findCollider(GameObject& g, const std::string& component) {
    for (Collider2D* c : g.getComponents<Collider2D>())
        if (component.empty() || c->typeName() == component) return c;
    return nullptr;
}

// The FieldError thrown here is caught in bind, which reports it at the "argument" place of the
// event being bound.
GameObject& BelowObject::resolveObject(const std::string& path) {
    Transform* t = descendant(m_root.transform(), path);
    if (!t) throw FieldError("no object \"" + path + "\" below \"" + m_root.name() + "\"");
    return t->gameObject();
}

std::string describeTarget(const GameObject& root, const std::string& path) {
    return "\"" + root.name() + (path.empty() ? "" : "/" + path) + "\"";
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// A frame that passes a looping clip more often than this (a tiny clip at a huge speed) fires the
// events of this many passes only, so that one frame cannot stall the game.
constexpr double kMaxPassesPerFrame = 256;
// Most state time one frame may add: a speed set by code or a scene (1e30) cannot push the time to
// where a double no longer counts passes.
constexpr double kMaxStepPerFrame = 1e6;
// Frame times are floats summed in doubles: an exit or event time counts as reached when the
// state time is within this much of it (as the engine's delayed calls do), so that five frames of
// 0.02 s reach the end of a 0.1 s clip.
constexpr double kSlack = 1e-6;

}  // namespace

template <>
struct FieldTraits<AnimatorParameterDump> {
    static void read(const nlohmann::json&, AnimatorParameterDump&, LoadContext&) {
        throw FieldError("parameters are set by code, not by a scene file");
    }
    static void write(const AnimatorParameterDump& v, DumpContext&, nlohmann::json& out) { out = v.value; }
};

TUMBLET_REFLECT(Animator) {
    t.property(
        "controller", [](const Animator& a) { return a.controllerName(); },
        [](Animator& a, std::string name) { a.setController(name); });
    t.field("speed", &Animator::speed);
    t.readOnly("parameters", [](const Animator& a) {
        AnimatorParameterDump d{nlohmann::json::object()};
        if (const AnimatorController* c = a.m_controller.get())
            for (std::size_t i = 0; i < c->parameters.size(); ++i) {
                const AnimParameter& p = c->parameters[i];
                const Value& v = a.valueAt(static_cast<int>(i));
                switch (p.type) {
                case AnimParamType::Int: d.value[p.name] = v.i; break;
                case AnimParamType::Float: d.value[p.name] = jsonFloat(v.f); break;
                case AnimParamType::Bool:
                case AnimParamType::Trigger: d.value[p.name] = v.b; break;
                }
            }
        return d;
    });
    t.readOnly("state", [](const Animator& a) { return a.currentStateName(); });
    t.readOnly("normalizedTime", [](const Animator& a) { return a.normalizedTime(); });
}

Animator::Animator() = default;
Animator::~Animator() = default;

namespace {

/// Slots for animators in blocks of memory of their own. A frame walks the animators in the order
/// they were enabled, mostly the order they were made; made one after the other in a block, a
/// thousand of them are read in address order at a fixed stride, which the processor fetches
/// ahead as it does a plain array (made by the general allocator they lie between the objects'
/// other parts, and each one is a miss). Freed slots are used again, and once no animator is
/// left the blocks fill from their start again.
class AnimatorSlots {
public:
    static constexpr std::size_t kPerBlock = 64;
    static constexpr std::size_t kAlign = 64;  // a cache line

    void* take(std::size_t size) {
        const std::size_t slot = (size + kAlign - 1) / kAlign * kAlign;
        std::lock_guard lock(m_mutex);
        if (slot != m_slot) {
            if (m_live != 0) return ::operator new(size);  // a class of another size: not here
            m_slot = slot;
            m_blocks.clear();
            m_free.clear();
            m_next = 0;
        }
        ++m_live;
        if (!m_free.empty()) {
            void* p = m_free.back();
            m_free.pop_back();
            return p;
        }
        if (m_next == m_blocks.size() * kPerBlock) m_blocks.push_back(std::make_unique<Block>(slot));
        Block& b = *m_blocks[m_next / kPerBlock];
        return b.memory + (m_next++ % kPerBlock) * slot;
    }

    void give(void* p, std::size_t size) {
        const std::size_t slot = (size + kAlign - 1) / kAlign * kAlign;
        std::lock_guard lock(m_mutex);
        if (slot != m_slot || !owns(p)) {
            ::operator delete(p);
            return;
        }
        if (--m_live == 0) {
            // No animator left (a scene closed): the next ones fill the blocks in order again.
            m_free.clear();
            m_next = 0;
            return;
        }
        m_free.push_back(p);
    }

private:
    struct Block {
        explicit Block(std::size_t slot)
            : memory(static_cast<std::byte*>(::operator new (slot* kPerBlock, std::align_val_t{kAlign}))),
              size(slot * kPerBlock) {}
        ~Block() { ::operator delete (memory, std::align_val_t{kAlign}); }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        std::byte* memory;
        std::size_t size;
    };
    bool owns(const void* p) const {
        const auto* b = static_cast<const std::byte*>(p);
        for (const auto& block : m_blocks)
            if (b >= block->memory && b < block->memory + block->size) return true;
        return false;
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<void*> m_free;
    std::size_t m_next = 0;  // slots handed out from the blocks' start
    std::size_t m_live = 0;
    std::size_t m_slot = 0;
};

AnimatorSlots& animatorSlots() {
    static auto* slots = new AnimatorSlots;  // never freed: animators may outlive static objects
    return *slots;
}

}  // namespace

void* Animator::operator new(std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(size);  // the address checker watches each one on its own
#else
    return animatorSlots().take(size);
#endif
}

void Animator::operator delete(void* p, std::size_t size) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(p);
    (void)size;
#else
    animatorSlots().give(p, size);
#endif
}

void Animator::onEnable() { AnimatorSystem::get().add(*this); }

// Looks the engine and the system up without requiring them: if either is gone there is no list
// left to be removed from.
void Animator::onDisable() {
    if (Engine* e = Engine::currentOrNull())
        if (AnimatorSystem* s = e->findModule<AnimatorSystem>()) s->remove(*this);
}

// Returns a reference, so the case without a controller needs a string that outlives the call.
const std::string& Animator::controllerName() const {
    static const std::string none;
    return m_controller ? m_controller->name : none;
}

// An empty name removes the controller. The file is loaded before any member changes, so a load
// that throws leaves the current controller playing.
void Animator::setController(const std::string& assetName) {
    if (assetName.empty()) {
        setController(std::shared_ptr<const AnimatorController>());
        return;
    }
    setController(AnimatorController::load(assetName));
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    // Even the same controller binds afresh: a loop over the old bindings (an event's receivers)
    // learns from this count that they are gone.
    ++m_bindings;
    auto previous = std::move(m_controller);
    auto previousBound = std::move(m_bound);
    auto previousOps = std::move(m_ops);
    auto previousOpLives = std::move(m_opLives);
    auto previousOpCurves = std::move(m_opCurves);
    auto previousEvents = std::move(m_events);
    auto previousLives = std::move(m_targetLives);
    m_controller = std::move(controller);
    m_bound.clear();
    m_ops.clear();
    m_opLives.clear();
    m_opCurves.clear();
    m_events.clear();
    m_targetLives.clear();
    try {
        bind();
    } catch (...) {
        m_controller = std::move(previous);
        m_bound = std::move(previousBound);
        m_ops = std::move(previousOps);
        m_opLives = std::move(previousOpLives);
        m_opCurves = std::move(previousOpCurves);
        m_events = std::move(previousEvents);
        m_targetLives = std::move(previousLives);
        throw;
    }
    reset();
}

void Animator::bind() {
    if (!m_controller) return;
    for (const auto& clip : m_controller->clips) bindClip(*clip);
}

void Animator::bindClip(const AnimationClip& clip) {
    BoundClip bc;
    bc.clip = &clip;
    bc.firstCurve = static_cast<std::uint32_t>(m_ops.size());
    bc.firstEvent = static_cast<std::uint32_t>(m_events.size());
    struct Bound {
        PoseOp op;
        const detail::Life* life;
        const AnimCurve* curve;
    };
    std::vector<Bound> transforms, sprites, others;
    for (const AnimCurve& curve : clip.curves) {
        const detail::Life* life = nullptr;
        const PoseOp op = bindCurve(clip, curve, life);
        if (op.kind == PoseOp::Target::Transform) transforms.push_back({op, life, &curve});
        else if (curve.property == AnimProperty::Sprite) sprites.push_back({op, life, &curve});
        else others.push_back({op, life, &curve});
    }
    bc.transformCount = static_cast<std::uint32_t>(transforms.size());
    bc.spriteCount = static_cast<std::uint32_t>(sprites.size());
    bc.otherCount = static_cast<std::uint32_t>(others.size());
    for (auto* run : {&transforms, &sprites, &others})
        for (const Bound& b : *run) {
            m_ops.push_back(b.op);
            m_opLives.push_back(b.life);
            m_opCurves.push_back(b.curve);
        }
    for (const AnimEvent& ev : clip.events) m_events.push_back(bindEvent(clip, ev));
    m_bound.push_back(bc);
}

Animator::PoseOp Animator::bindCurve(const AnimationClip& clip, const AnimCurve& curve, const detail::Life*& life) {
    GameObject& self = gameObject();
    const anim::Place at{clip.file, curve.place};
    std::string missing, parent;
    Transform* t = descendant(self.transform(), curve.path, &missing, &parent);
    if (!t) at.sub("path").fail("no child \"" + missing + "\" under " + describeTarget(self, parent));
    PoseOp b;
    b.spans = curve.spans.data();
    b.property = curve.property;
    b.keepZ = curve.dims < 3;
    b.zOnly = curve.zOnly;
    GameObject& g = t->gameObject();
    Object* target = nullptr;
    switch (curve.property) {
    case AnimProperty::LocalPosition:
    case AnimProperty::LocalRotation:
    case AnimProperty::LocalScale:
        b.kind = PoseOp::Target::Transform;
        target = t;
        b.slot = t;
        break;
    case AnimProperty::Active:
        b.kind = PoseOp::Target::Object;
        target = &g;
        b.slot = &g;
        break;
    case AnimProperty::Sprite:
        if (auto* r = g.getComponent<SpriteRenderer>()) {
            b.kind = PoseOp::Target::SpriteRenderer;
            target = r;
            b.slot = &r->sprite;
        } else if (auto* img = g.getComponent<Image>()) {
            b.kind = PoseOp::Target::Image;
            target = img;
            b.slot = &img->sprite;
        } else {
            at.sub("property").fail(describeTarget(self, curve.path) + " has no sprite renderer or UI image for \"sprite\"");
        }
        break;
    case AnimProperty::Color:
        if (auto* r = g.getComponent<SpriteRenderer>()) {
            b.kind = PoseOp::Target::SpriteRenderer;
            target = r;
            b.slot = r;
        } else if (auto* gr = g.getComponent<Graphic>()) {
            b.kind = PoseOp::Target::Graphic;
            target = gr;
            b.slot = gr;
        } else {
            at.sub("property").fail(describeTarget(self, curve.path) + " has no sprite renderer or UI graphic for \"color\"");
        }
        break;
    case AnimProperty::ColliderEnabled:
        b.kind = PoseOp::Target::Collider;
        target = findCollider(g, curve.component);
        b.slot = static_cast<Component*>(target);
        if (!target) {
            if (curve.component.empty())
                at.sub("property").fail(describeTarget(self, curve.path) + " has no collider for \"colliderEnabled\"");
            at.sub("component").fail(describeTarget(self, curve.path) + " has no collider of class \"" + curve.component + "\"");
        }
        break;
    }
    // The object's own transform and object go with the animator; anything else is watched
    // through its life handle.
    if (target != &self.transform() && target != &self) {
        m_targetLives.push_back(target->life());
        life = m_targetLives.back().get();
    }
    return b;
}

Animator::BoundEvent Animator::bindEvent(const AnimationClip& clip, const AnimEvent& ev) {
    GameObject& self = gameObject();
    const anim::Place at{clip.file, ev.place};
    BoundEvent be;
    be.event = &ev;
    for (const auto& c : self.components())
        if (const TypeInfo* ti = c->typeInfo())
            if (const MethodInfo* m = ti->findMethod(ev.method)) be.receivers.push_back({Ref<Component>(c.get()), m});
    if (be.receivers.empty()) at.sub("method").fail("no behaviour of \"" + self.name() + "\" has a method \"" + ev.method + "\"");
    const MethodInfo* method = be.receivers.front().method;
    if (ev.argument && !ev.argument->is_null()) {
        if (!method->hasArgument) at.sub("argument").fail("the method \"" + ev.method + "\" takes no argument");
        BelowObject ctx(self);
        try {
            be.argument = method->parseArgument(*ev.argument, ctx);
        } catch (const FieldError& e) { at.sub("argument").fail(e.what()); } catch (const LoadError& e) {
            at.sub("argument").fail(e.what());
        }
    }
    return be;
}

void Animator::reset() {
    m_warned.clear();
    m_moreValues.clear();
    m_keys = m_controller ? m_controller->parameterKeys.data() : nullptr;
    m_keyCount = m_controller ? static_cast<std::uint32_t>(m_controller->parameterKeys.size()) : 0;
    // The targets are checked at the first pose (one may be on its way out already).
    m_livesSeen = detail::lifeEnds.load(std::memory_order_relaxed) - 1;
    if (!m_controller) {
        m_state = -1;
        m_stateInfo = nullptr;
        m_mode = Mode::None;
        m_clip = BoundClip();
        m_planInline = true;
        m_transformOps = m_spriteOps = m_otherOps = 0;
        m_hasClip = false;
        m_length = 1;
        m_time = 0;
        ++m_entries;
        return;
    }
    const auto& params = m_controller->parameters;
    if (params.size() > kInlineValues) m_moreValues.resize(params.size() - kInlineValues);
    for (std::size_t i = 0; i < params.size(); ++i) {
        switch (params[i].type) {
        case AnimParamType::Int: valueAt(static_cast<int>(i)).i = params[i].defaultInt; break;
        case AnimParamType::Float: valueAt(static_cast<int>(i)).f = params[i].defaultFloat; break;
        case AnimParamType::Bool:
        case AnimParamType::Trigger: valueAt(static_cast<int>(i)).b = params[i].defaultBool; break;
        }
    }
    enter(m_controller->defaultState);
    m_mode = Mode::Starting;
}

// --- parameters -----------------------------------------------------------------------------------

void Animator::unknownParameter(std::string_view name, AnimParamType type, const char* call) const {
    const int i = m_controller ? m_controller->findParameter(name) : -1;
    const std::string key(name);
    if (std::find(m_warned.begin(), m_warned.end(), key) != m_warned.end()) return;
    m_warned.push_back(key);
    if (!m_controller) Log::format("Animator ({}): {}(\"{}\"): no controller is set", gameObject().name(), call, key);
    else if (i < 0)
        Log::format("Animator ({}): {}(\"{}\"): {} has no such parameter", gameObject().name(), call, key, m_controller->name);
    else
        Log::format("Animator ({}): {}(\"{}\"): the parameter is a {} in {}", gameObject().name(), call, key,
                    animParamTypeName(m_controller->parameters[i].type), m_controller->name);
}

bool Animator::getBool(std::string_view name) const {
    // Triggers read as bools too (set and not yet consumed).
    int i = index(name, AnimParamType::Bool);
    if (i < 0) i = index(name, AnimParamType::Trigger);
    if (i < 0) unknownParameter(name, AnimParamType::Bool, "getBool");
    return i >= 0 && valueAt(i).b;
}
int Animator::getInteger(std::string_view name) const {
    const int i = index(name, AnimParamType::Int);
    if (i < 0) unknownParameter(name, AnimParamType::Int, "getInteger");
    return i >= 0 ? valueAt(i).i : 0;
}
float Animator::getFloat(std::string_view name) const {
    const int i = index(name, AnimParamType::Float);
    if (i < 0) unknownParameter(name, AnimParamType::Float, "getFloat");
    return i >= 0 ? valueAt(i).f : 0.0f;
}

// --- states ---------------------------------------------------------------------------------------

const std::string& Animator::currentStateName() const {
    static const std::string none;
    return m_controller && m_state >= 0 ? m_controller->states[m_state].name : none;
}

// Counts passes as well as the position within one, since m_time is not wrapped at the end of a
// loop: 0.6 s into a state whose clip lasts 0.4 s gives 1.5.
float Animator::normalizedTime() const {
    if (!m_controller || m_state < 0) return 0;
    return static_cast<float>(m_time / clipLength());
}

bool Animator::isInState(std::string_view state) const {
    return m_controller && m_state >= 0 && m_controller->states[m_state].name == state;
}

void Animator::play(std::string_view state) {
    const int s = m_controller ? m_controller->findState(state) : -1;
    if (s < 0) {
        Log::format("Animator ({}): play(\"{}\"): {}", gameObject().name(), state,
                    m_controller ? m_controller->name + " has no such state" : std::string("no controller is set"));
        return;
    }
    enter(s);
    m_mode = Mode::Starting;
}

void Animator::enter(int state) {
    m_state = state;
    m_time = 0;
    m_passStart = 0;
    m_nextEventAt = -1;
    ++m_entries;
    m_stateInfo = &m_controller->states[state];
    m_clip = m_stateInfo->clip >= 0 ? m_bound[m_stateInfo->clip] : BoundClip();
    m_hasClip = m_clip.clip != nullptr;
    m_length = m_clip.clip ? m_clip.clip->length : 1.0f;
    // The pose plan: the clip's curves copied beside the frame's data when they fit, which
    // saves each frame the cache lines of a block elsewhere. Their targets are as up to date
    // as m_ops' (see refreshTargets); keys start from the first.
    const std::size_t ops = std::size_t{m_clip.transformCount} + m_clip.spriteCount + m_clip.otherCount;
    m_planInline = ops <= kInlinePlan;
    if (m_planInline) {
        m_transformOps = static_cast<std::uint8_t>(m_clip.transformCount);
        m_spriteOps = static_cast<std::uint8_t>(m_clip.spriteCount);
        m_otherOps = static_cast<std::uint8_t>(m_clip.otherCount);
        const PoseOp* from = m_ops.data() + m_clip.firstCurve;
        for (std::size_t i = 0; i < ops; ++i) {
            m_inlinePlan[i] = from[i];
            m_inlinePlan[i].key = 0;
        }
    }
    m_firstExitAt = static_cast<double>(m_stateInfo->firstExitTime) * m_length;
    m_hasAnyState = !m_controller->anyStateTransitions.empty();
    m_scanEveryFrame = m_hasAnyState || m_stateInfo->hasTransitionWithoutExitTime;
    m_stateSpeed = m_stateInfo->speed;
    updateWake();
}

void Animator::updateWake() {
    // An event time below 0 is not worked out yet: the next frame works it out.
    const double event = !m_clip.clip        ? std::numeric_limits<double>::infinity()
                         : m_nextEventAt < 0 ? -std::numeric_limits<double>::infinity()
                                             : m_nextEventAt;
    // A state whose transitions are tried every frame is always awake.
    m_wakeAt = m_scanEveryFrame ? -std::numeric_limits<double>::infinity() : std::min(m_firstExitAt, event);
}

bool Animator::conditionsHold(const AnimTransition& t) const {
    for (const AnimCondition& c : t.conditions) {
        const Value& v = valueAt(c.parameter);
        const bool isInt = c.type == AnimParamType::Int;
        bool ok = false;
        switch (c.mode) {
        case AnimConditionMode::Greater: ok = isInt ? v.i > c.intThreshold : v.f > c.threshold; break;
        case AnimConditionMode::Less: ok = isInt ? v.i < c.intThreshold : v.f < c.threshold; break;
        case AnimConditionMode::Equals: ok = isInt ? v.i == c.intThreshold : v.f == c.threshold; break;
        case AnimConditionMode::NotEqual: ok = isInt ? v.i != c.intThreshold : v.f != c.threshold; break;
        case AnimConditionMode::True:
        case AnimConditionMode::Set: ok = v.b; break;
        case AnimConditionMode::False: ok = !v.b; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Any-state transitions come before the state's own, and within each list the first that is ready
// wins.
const AnimTransition* Animator::readyTransition() const {
    if (m_hasAnyState)
        for (const AnimTransition& t : m_controller->anyStateTransitions) {
            // Without this skip, a bool that stays true would restart its target state on every
            // frame.
            if (t.to == m_state && !t.toSelf) continue;
            if (conditionsHold(t)) return &t;
        }
    // Exit-time transitions wait for their time: a state whose every transition waits skips the
    // walk until the earliest one is due.
    const bool exitDue = m_time + kSlack >= m_firstExitAt;
    if (!exitDue && !m_stateInfo->hasTransitionWithoutExitTime) return nullptr;
    const double length = clipLength();
    for (const AnimTransition& t : m_stateInfo->transitions) {
        // Compares with the unwrapped state time, so an exit time of 2.5 waits for the middle of
        // the third pass. Once that time is reached the transition stays open, and is taken on a
        // later frame if its conditions only hold then.
        if (t.hasExitTime && (!exitDue || m_time + kSlack < static_cast<double>(t.exitTime) * length)) continue;
        if (conditionsHold(t)) return &t;
    }
    return nullptr;
}

void Animator::take(const AnimTransition& t) {
    for (const AnimCondition& c : t.conditions)
        if (c.type == AnimParamType::Trigger) valueAt(c.parameter).b = false;
    enter(t.to);
    startState();
}

void Animator::startState() {
    m_mode = Mode::Running;
    // Most clips have no event at time 0: the next one due is then the first (fireEvents would
    // find the same without firing any).
    if (m_hasClip) {
        const std::vector<AnimEvent>& events = m_clip.clip->events;
        if (events.empty() || events.front().time > kSlack) {
            m_nextEventAt = events.empty() ? std::numeric_limits<double>::infinity() : events.front().time;
            updateWake();
        } else if (!fireEvents(0, 0, true)) {
            return;
        }
    }
    posePlan(0);
}

void Animator::update(double dt) { step(dt); }

void Animator::updateAll(const std::vector<Animator*>& list, std::size_t n, double dt) {
    for (std::size_t i = 0; i < n; ++i) {
        // The lines a frame reads of the animator four places on are asked for now: they arrive
        // while this one and the next are worked out.
        if (i + 4 < n)
            if (const Animator* ahead = list[i + 4]) {
                const auto* p = reinterpret_cast<const char*>(ahead);
                __builtin_prefetch(p + 64);
                __builtin_prefetch(p + 128);
            }
        if (Animator* a = list[i]) a->step(dt);
    }
}
[[gnu::always_inline]] inline void Animator::step(double dt) {
    if (m_mode != Mode::Running) [[unlikely]] {
        if (m_mode == Mode::Starting) startState();
        return;
    }
    double step = dt * speed * m_stateSpeed;
    if (!(step >= 0)) step = 0;  // negative, or not a number
    step = std::min(step, kMaxStepPerFrame);
    const double target = m_time + step;
    // Most frames have no transition to test and reach no exit time and no event: the time
    // advances and the pose follows.
    if (!(target + kSlack >= m_wakeAt)) {
        m_time = target;
        posePlan(target);
        return;
    }
    advance(target);
}

void Animator::advance(double target) {
    if (m_scanEveryFrame || m_time + kSlack >= m_firstExitAt)
        if (const AnimTransition* t = readyTransition()) {
            take(*t);
            return;
        }
    const AnimTransition* exit = target + kSlack >= m_firstExitAt ? exitWithin(target) : nullptr;
    // Most frames pass no event: one comparison with the next one due, before any call.
    const bool eventsDue = m_hasClip && (m_nextEventAt < 0 || target + kSlack >= m_nextEventAt);
    if (eventsDue && !fireEvents(m_time, target, false)) return;
    m_time = target;
    posePlan(target);
    if (exit && conditionsHold(*exit)) take(*exit);
}

const AnimTransition* Animator::exitWithin(double& target) const {
    const double length = clipLength();
    const AnimTransition* exit = nullptr;
    for (const AnimTransition& t : m_stateInfo->transitions) {
        if (!t.hasExitTime) continue;
        const double at = static_cast<double>(t.exitTime) * length;
        if (at > m_time + kSlack && (exit ? at < target : at <= target + kSlack) && conditionsHold(t)) {
            target = at;
            exit = &t;
        }
    }
    return exit;
}

bool Animator::fireEvents(double from, double to, bool includeFrom) {
    if (!m_clip.clip) return true;
    // The times come from the shared clip; this animator's bindings are read only to fire.
    const AnimationClip& clip = *m_clip.clip;
    const std::size_t count = clip.events.size();
    if (count == 0) {
        m_nextEventAt = std::numeric_limits<double>::infinity();
        updateWake();
        return true;
    }
    const double length = clip.length;
    double firstPass = 0, lastPass = 0;
    if (clip.loop) {
        firstPass = std::floor((from + kSlack) / length);
        lastPass = std::floor((to + kSlack) / length);
        if (lastPass - firstPass > kMaxPassesPerFrame) firstPass = lastPass - kMaxPassesPerFrame;
    }
    const unsigned entries = m_entries;
    const std::uint64_t bindings = m_bindings;
    // The next event due after `to`, as nextEventAfter(to) finds it, when the walk's last pass is
    // the one that holds `to` (below 0: not found here).
    double next = -1;
    // Passes are counted in an integer: at a huge state time adding 1 to a double changes nothing.
    const long long passes = clip.loop ? static_cast<long long>(std::min(lastPass - firstPass, kMaxPassesPerFrame)) : 0;
    for (long long k = 0; k <= passes; ++k) {
        const double pass = firstPass + static_cast<double>(k);
        const bool last = k == passes && (!clip.loop || pass == lastPass);
        std::size_t i = 0;
        for (; i < count; ++i) {
            const double at = pass * length + clip.events[i].time;
            // Events in (from, to], moved by the slack: one just short of `to` fires now and not
            // again in the next interval.
            if (at > to + kSlack) {  // events are sorted by time
                if (last) next = at;
                break;
            }
            if (includeFrom ? at < from : at <= from + kSlack) continue;
            if (!fireEvent(i, entries, bindings)) return false;
        }
        if (last && i == count)
            next = clip.loop ? (pass + 1) * length + clip.events.front().time : std::numeric_limits<double>::infinity();
    }
    m_nextEventAt = next >= 0 ? next : nextEventAfter(to);
    updateWake();
    return true;
}

bool Animator::fireEvent(std::size_t i, unsigned entries, std::uint64_t bindings) {
    // Receivers are walked by index into the bindings as they are now: a receiver that binds a
    // controller (even the same one) frees them, and the walk stops before reading them. The
    // clip may go with them: a fault is reported under the name in the receiver's reflection
    // table, which stays.
    const std::size_t eventIndex = m_clip.firstEvent + i;
    bool received = false;
    for (std::size_t ri = 0; ri < m_events[eventIndex].receivers.size(); ++ri) {
        const BoundEvent& be = m_events[eventIndex];
        const Receiver& r = be.receivers[ri];
        Component* c = r.component.get();
        if (!c) continue;  // destroyed since the binding
        received = true;
        const MethodInfo* info = r.method;
        const char* method = info->name.c_str();
        Engine::dispatch(c, method, [&] {
            Routine routine = info->invoke(*c, be.argument);
            if (routine.valid()) {
                auto* b = dynamic_cast<Behaviour*>(c);
                if (!b) throw InvalidCastError(c->typeName() + "." + method + " returns a routine but is not a behaviour");
                b->startRoutine(std::move(routine));
            }
        });
        // A receiver that bound a controller has dropped these bindings: stop here.
        if (m_bindings != bindings) return false;
    }
    // (nothing was called: the clip is still there)
    if (!received)
        Engine::reportFault("NullReferenceError", this, m_clip.clip->events[i].method.c_str(),
                            "every behaviour with this method was destroyed");
    return m_entries == entries && m_bindings == bindings;
}

double Animator::nextEventAfter(double after) const {
    const AnimationClip& clip = *m_clip.clip;
    const double length = clip.length;
    const double pass = clip.loop ? std::floor((after + kSlack) / length) : 0;
    for (const AnimEvent& e : clip.events)
        if (pass * length + e.time > after + kSlack) return pass * length + e.time;
    if (clip.loop) return (pass + 1) * length + clip.events.front().time;
    return std::numeric_limits<double>::infinity();
}

void Animator::pose(double stateTime) { posePlan(stateTime); }

[[gnu::always_inline]] inline void Animator::posePlan(double stateTime) {
    if (!m_hasClip) return;
    const double ct = stateTime - m_passStart;
    const float t = ct > m_length ? nextPass(stateTime) : static_cast<float>(ct);  // m_length: the clip's
    // One load tells that no target has gone since the last look, the usual case.
    if (m_livesSeen != detail::lifeEnds.load(std::memory_order_relaxed)) refreshTargets();
    if (m_planInline) [[likely]]
        poseRuns(m_inlinePlan, m_transformOps, m_spriteOps, m_otherOps, t);
    else poseLongPlan(t);
}

void Animator::poseLongPlan(float t) {
    poseRuns(m_ops.data() + m_clip.firstCurve, m_clip.transformCount, m_clip.spriteCount, m_clip.otherCount, t);
}

[[gnu::always_inline]] inline void Animator::poseRuns(PoseOp* op, std::uint32_t transforms, std::uint32_t sprites,
                                                      std::uint32_t others, float t) {
    for (PoseOp* end = op + transforms; op != end; ++op) {
        auto* tr = static_cast<Transform*>(op->slot);
        if (!tr) continue;  // destroyed since the binding
        const AnimCurve::Span& s = span(*op, t);
        if (op->property != AnimProperty::LocalPosition) {
            poseScaleOrRotation(*op, *tr, AnimCurve::sample(s, t));
            continue;
        }
        const Vec3 cur = tr->localPosition();
        float x = s.value[0], y = s.value[1];
        const bool blend = s.blend && t > s.time;
        const float u = blend ? (t - s.time) * s.invSpan : 0.0f;
        if (blend) {
            x += s.delta[0] * u;
            y += s.delta[1] * u;
        }
        if (op->keepZ) {
            // (a z that is not a number differs from itself: written, as any other difference)
            if (x != cur.x || y != cur.y || cur.z != cur.z) tr->setLocalPosition({x, y, cur.z});
            continue;
        }
        const float z = blend ? s.value[2] + s.delta[2] * u : s.value[2];
        if (x != cur.x || y != cur.y || z != cur.z) tr->setLocalPosition({x, y, z});
    }
    for (PoseOp* end = op + sprites; op != end; ++op) {
        auto* slot = static_cast<Sprite*>(op->slot);
        if (!slot) continue;
        // The picture is compared first; the sprite is copied only when it differs.
        if (slot->asset() != span(*op, t).asset) [[unlikely]]
            *slot = curveOf(*op).sprites[op->key];
    }
    if (others) poseOthers(op, op + others, t);
}

void Animator::refreshTargets() {
    m_livesSeen = detail::lifeEnds.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < m_ops.size(); ++i)
        if (m_opLives[i] && !m_opLives[i]->object) m_ops[i].slot = nullptr;
    if (m_planInline) {
        const std::size_t ops = std::size_t{m_transformOps} + m_spriteOps + m_otherOps;
        for (std::size_t i = 0; i < ops; ++i) m_inlinePlan[i].slot = m_ops[m_clip.firstCurve + i].slot;
    }
}

float Animator::nextPass(double stateTime) {
    const AnimationClip& clip = *m_clip.clip;
    const double length = clip.length;
    double ct = stateTime - m_passStart;
    if (!clip.loop) return static_cast<float>(length);  // a finished clip holds its last pose
    // A new pass. Its end poses the last key, not the first of the next pass.
    if (ct > 4 * length) m_passStart = std::max(0.0, std::ceil(stateTime / length) - 1) * length;
    // A few steps at most; where rounding keeps the pass from moving on, the time within the clip
    // is worked out directly.
    for (int k = 0; k < 4 && stateTime - m_passStart > length; ++k) m_passStart += length;
    ct = stateTime - m_passStart;
    if (!(ct >= 0 && ct <= length)) ct = std::fmod(stateTime, length);
    return static_cast<float>(ct);
}

void Animator::poseScaleOrRotation(const PoseOp& op, Transform& tr, const std::array<float, 4>& v) {
    if (op.property == AnimProperty::LocalScale) {
        const Vec3 cur = tr.localScale();
        const Vec3 next{v[0], v[1], op.keepZ ? cur.z : v[2]};
        if (!(next == cur)) tr.setLocalScale(next);
    } else {
        const Quat q = op.zOnly ? Quat::euler(0, 0, v[2]) : Quat::euler(v[0], v[1], v[2]);
        if (!(q == tr.localRotation())) tr.setLocalRotation(q);
    }
}

void Animator::poseOthers(PoseOp* op, PoseOp* end, float t) {
    // Switching an object or a collider on or off runs hooks, which may destroy targets, switch
    // the state or bind another controller: the targets are looked at again before each curve,
    // and the walk stops when the plan is no longer this state's.
    const unsigned entries = m_entries;
    const std::uint64_t bindings = m_bindings;
    for (; op != end; ++op) {
        if (m_entries != entries || m_bindings != bindings) return;
        if (m_livesSeen != detail::lifeEnds.load(std::memory_order_relaxed)) refreshTargets();
        void* target = op->slot;
        if (!target) continue;
        const AnimCurve& c = curveOf(*op);
        switch (c.property) {
        case AnimProperty::Active: {
            auto* g = static_cast<GameObject*>(target);
            span(*op, t);
            const bool on = c.flags[op->key] != 0;
            if (g->activeSelf() != on) g->setActive(on);
            break;
        }
        case AnimProperty::ColliderEnabled: {
            auto* comp = static_cast<Component*>(target);
            span(*op, t);
            const bool on = c.flags[op->key] != 0;
            if (comp->enabled() != on) comp->setEnabled(on);
            break;
        }
        case AnimProperty::Color: {
            const auto v = AnimCurve::sample(span(*op, t), t);
            const Color col{v[0], v[1], v[2], v[3]};
            if (op->kind == PoseOp::Target::Graphic) static_cast<Graphic*>(target)->setColor(col);
            else static_cast<SpriteRenderer*>(target)->setColor(col);
            break;
        }
        default: break;  // transforms and sprites have their own runs
        }
    }
}

}  // namespace tumblet
