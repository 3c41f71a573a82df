#include "engine/anim/Animator.h"

#include "engine/anim/AnimJson.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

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
    GameObject& m_root;
};

/// The descendant of `root` at `path` ("" is root itself), or nullptr; `missing` gets the first
/// name not found and `parentPath` the path of its parent.
Transform* descendant(Transform& root, const std::string& path, std::string* missing = nullptr, std::string* parentPath = nullptr) {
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
// Frame times are floats summed in doubles: an exit or event time counts as reached when the
// state time is within this much of it (as the engine's delayed calls do), so that five frames of
// 0.02 s reach the end of a 0.1 s clip.
constexpr double kSlack = 1e-6;

} // namespace

template <>
struct FieldTraits<AnimatorParameterDump> {
    static void read(const nlohmann::json&, AnimatorParameterDump&, LoadContext&) {
        throw FieldError("parameters are set by code, not by a scene file");
    }
    static nlohmann::json write(const AnimatorParameterDump& v, DumpContext&) { return v.value; }
};

struct Animator::BoundCurve {
    enum class Target { Transform, Object, SpriteRenderer, Image, Graphic, Collider };
    const AnimCurve* curve = nullptr;
    Target target = Target::Transform;
    Ref<Transform> transform;
    Ref<GameObject> object;
    Ref<Component> component;
};

struct Animator::BoundClip {
    const AnimationClip* clip = nullptr;
    std::vector<BoundCurve> curves;
    std::vector<BoundEvent> events;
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
                const Value& v = a.m_values[i];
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

void Animator::onEnable() { AnimatorSystem::get().add(*this); }

void Animator::onDisable() {
    if (Engine* e = Engine::currentOrNull())
        if (AnimatorSystem* s = e->findModule<AnimatorSystem>()) s->remove(*this);
}

const std::string& Animator::controllerName() const {
    static const std::string none;
    return m_controller ? m_controller->name : none;
}

void Animator::setController(const std::string& assetName) {
    if (assetName.empty()) {
        setController(std::shared_ptr<const AnimatorController>());
        return;
    }
    setController(AnimatorController::load(assetName));
}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
    auto previous = std::move(m_controller);
    auto previousBound = std::move(m_bound);
    m_controller = std::move(controller);
    m_bound.clear();
    try {
        bind();
    } catch (...) {
        m_controller = std::move(previous);
        m_bound = std::move(previousBound);
        throw;
    }
    reset();
}

void Animator::bind() {
    if (!m_controller) return;
    GameObject& self = gameObject();
    for (const auto& clipPtr : m_controller->clips) {
        const AnimationClip& clip = *clipPtr;
        auto bc = std::make_unique<BoundClip>();
        bc->clip = &clip;
        for (const AnimCurve& curve : clip.curves) {
            const anim::Place at{clip.file, curve.place};
            std::string missing, parent;
            Transform* t = descendant(self.transform(), curve.path, &missing, &parent);
            if (!t)
                at.sub("path").fail("no child \"" + missing + "\" under " + describeTarget(self, parent));
            BoundCurve b;
            b.curve = &curve;
            GameObject& g = t->gameObject();
            switch (curve.property) {
            case AnimProperty::LocalPosition:
            case AnimProperty::LocalRotation:
            case AnimProperty::LocalScale:
                b.target = BoundCurve::Target::Transform;
                b.transform = Ref<Transform>(t);
                break;
            case AnimProperty::Active:
                b.target = BoundCurve::Target::Object;
                b.object = Ref<GameObject>(&g);
                break;
            case AnimProperty::Sprite:
                if (auto* r = g.getComponent<SpriteRenderer>()) {
                    b.target = BoundCurve::Target::SpriteRenderer;
                    b.component = Ref<Component>(r);
                } else if (auto* img = g.getComponent<Image>()) {
                    b.target = BoundCurve::Target::Image;
                    b.component = Ref<Component>(img);
                } else {
                    at.sub("property").fail(describeTarget(self, curve.path) + " has no sprite renderer or UI image for \"sprite\"");
                }
                break;
            case AnimProperty::Color:
                if (auto* r = g.getComponent<SpriteRenderer>()) {
                    b.target = BoundCurve::Target::SpriteRenderer;
                    b.component = Ref<Component>(r);
                } else if (auto* gr = g.getComponent<Graphic>()) {
                    b.target = BoundCurve::Target::Graphic;
                    b.component = Ref<Component>(gr);
                } else {
                    at.sub("property").fail(describeTarget(self, curve.path) + " has no sprite renderer or UI graphic for \"color\"");
                }
                break;
            case AnimProperty::ColliderEnabled: {
                Collider2D* found = nullptr;
                for (Collider2D* c : g.getComponents<Collider2D>())
                    if (curve.component.empty() || c->typeName() == curve.component) {
                        found = c;
                        break;
                    }
                if (!found) {
                    if (curve.component.empty())
                        at.sub("property").fail(describeTarget(self, curve.path) + " has no collider for \"colliderEnabled\"");
                    at.sub("component").fail(describeTarget(self, curve.path) + " has no collider of class \"" + curve.component + "\"");
                }
                b.target = BoundCurve::Target::Collider;
                b.component = Ref<Component>(found);
                break;
            }
            }
            bc->curves.push_back(std::move(b));
        }
        for (const AnimEvent& ev : clip.events) {
            const anim::Place at{clip.file, ev.place};
            const MethodInfo* method = nullptr;
            for (const auto& c : self.components())
                if (const TypeInfo* ti = c->typeInfo())
                    if ((method = ti->findMethod(ev.method))) break;
            if (!method)
                at.sub("method").fail("no behaviour of \"" + self.name() + "\" has a method \"" + ev.method + "\"");
            BoundEvent be;
            be.event = &ev;
            if (!ev.argument.is_null()) {
                if (!method->hasArgument) at.sub("argument").fail("the method \"" + ev.method + "\" takes no argument");
                BelowObject ctx(self);
                try {
                    be.argument = method->parseArgument(ev.argument, ctx);
                } catch (const FieldError& e) {
                    at.sub("argument").fail(e.what());
                } catch (const LoadError& e) {
                    at.sub("argument").fail(e.what());
                }
            }
            bc->events.push_back(std::move(be));
        }
        m_bound.push_back(std::move(bc));
    }
}

void Animator::reset() {
    m_values.clear();
    m_warned.clear();
    if (!m_controller) {
        m_state = -1;
        m_time = 0;
        m_starting = false;
        ++m_entries;
        return;
    }
    for (const AnimParameter& p : m_controller->parameters) {
        Value v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        m_values.push_back(v);
    }
    enter(m_controller->defaultState);
    m_starting = true;
}

// --- parameters -----------------------------------------------------------------------------------

int Animator::parameterFor(std::string_view name, AnimParamType type, const char* call) const {
    int i = m_controller ? m_controller->findParameter(name) : -1;
    if (i >= 0) {
        const AnimParamType actual = m_controller->parameters[i].type;
        const bool fits = actual == type || (type == AnimParamType::Bool && actual == AnimParamType::Trigger &&
                                             std::string_view(call) == "getBool");
        if (fits) return i;
    }
    const std::string key(name);
    if (std::find(m_warned.begin(), m_warned.end(), key) == m_warned.end()) {
        m_warned.push_back(key);
        if (!m_controller)
            Log::format("Animator ({}): {}(\"{}\"): no controller is set", gameObject().name(), call, key);
        else if (i < 0)
            Log::format("Animator ({}): {}(\"{}\"): {} has no such parameter", gameObject().name(), call, key, m_controller->name);
        else
            Log::format("Animator ({}): {}(\"{}\"): the parameter is a {} in {}", gameObject().name(), call, key,
                        animParamTypeName(m_controller->parameters[i].type), m_controller->name);
    }
    return -1;
}

void Animator::setBool(std::string_view name, bool value) {
    if (int i = parameterFor(name, AnimParamType::Bool, "setBool"); i >= 0) m_values[i].b = value;
}
void Animator::setInteger(std::string_view name, int value) {
    if (int i = parameterFor(name, AnimParamType::Int, "setInteger"); i >= 0) m_values[i].i = value;
}
void Animator::setFloat(std::string_view name, float value) {
    if (int i = parameterFor(name, AnimParamType::Float, "setFloat"); i >= 0) m_values[i].f = value;
}
void Animator::setTrigger(std::string_view name) {
    if (int i = parameterFor(name, AnimParamType::Trigger, "setTrigger"); i >= 0) m_values[i].b = true;
}
void Animator::resetTrigger(std::string_view name) {
    if (int i = parameterFor(name, AnimParamType::Trigger, "resetTrigger"); i >= 0) m_values[i].b = false;
}
bool Animator::getBool(std::string_view name) const {
    const int i = parameterFor(name, AnimParamType::Bool, "getBool");
    return i >= 0 && m_values[i].b;
}
int Animator::getInteger(std::string_view name) const {
    const int i = parameterFor(name, AnimParamType::Int, "getInteger");
    return i >= 0 ? m_values[i].i : 0;
}
float Animator::getFloat(std::string_view name) const {
    const int i = parameterFor(name, AnimParamType::Float, "getFloat");
    return i >= 0 ? m_values[i].f : 0.0f;
}

// --- states ---------------------------------------------------------------------------------------

const std::string& Animator::currentStateName() const {
    static const std::string none;
    return m_controller && m_state >= 0 ? m_controller->states[m_state].name : none;
}

float Animator::clipLength() const {
    const int clip = m_controller->states[m_state].clip;
    return clip >= 0 ? m_controller->clips[clip]->length : 1.0f;
}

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
    m_starting = true;
}

void Animator::enter(int state) {
    m_state = state;
    m_time = 0;
    ++m_entries;
}

bool Animator::conditionsHold(const AnimTransition& t) const {
    for (const AnimCondition& c : t.conditions) {
        const Value& v = m_values[c.parameter];
        bool ok = false;
        const bool isInt = m_controller->parameters[c.parameter].type == AnimParamType::Int;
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

const AnimTransition* Animator::readyTransition() const {
    const AnimatorController& c = *m_controller;
    for (int idx : c.anyStateTransitions) {
        const AnimTransition& t = c.transitions[idx];
        if (t.to == m_state && !t.toSelf) continue;
        if (conditionsHold(t)) return &t;
    }
    const double length = clipLength();
    for (int idx : c.states[m_state].transitions) {
        const AnimTransition& t = c.transitions[idx];
        if (t.hasExitTime && m_time + kSlack < static_cast<double>(t.exitTime) * length) continue;
        if (conditionsHold(t)) return &t;
    }
    return nullptr;
}

void Animator::take(const AnimTransition& t) {
    for (const AnimCondition& c : t.conditions)
        if (m_controller->parameters[c.parameter].type == AnimParamType::Trigger) m_values[c.parameter].b = false;
    enter(t.to);
    startState();
}

void Animator::startState() {
    m_starting = false;
    if (!fireEvents(0, 0, true)) return;
    pose(0);
}

void Animator::update(double dt) {
    if (!m_controller || m_state < 0) return;
    if (m_starting) {
        startState();
        return;
    }
    if (const AnimTransition* t = readyTransition()) {
        take(*t);
        return;
    }
    const AnimState& state = m_controller->states[m_state];
    const double length = clipLength();
    const double step = std::max(0.0, dt * speed * state.speed);
    double target = m_time + step;
    const AnimTransition* exit = nullptr;
    for (int idx : state.transitions) {
        const AnimTransition& t = m_controller->transitions[idx];
        if (!t.hasExitTime) continue;
        const double at = static_cast<double>(t.exitTime) * length;
        if (at > m_time + kSlack && (exit ? at < target : at <= target + kSlack) && conditionsHold(t)) {
            target = at;
            exit = &t;
        }
    }
    if (!fireEvents(m_time, target, false)) return;
    m_time = target;
    pose(m_time);
    if (exit && conditionsHold(*exit)) take(*exit);
}

bool Animator::fireEvents(double from, double to, bool includeFrom) {
    const int clipIndex = m_controller->states[m_state].clip;
    if (clipIndex < 0) return true;
    const BoundClip& bc = *m_bound[clipIndex];
    if (bc.events.empty()) return true;
    const double length = bc.clip->length;
    double firstPass = 0, lastPass = 0;
    if (bc.clip->loop) {
        firstPass = std::floor((from + kSlack) / length);
        lastPass = std::floor((to + kSlack) / length);
        if (lastPass - firstPass > kMaxPassesPerFrame) firstPass = lastPass - kMaxPassesPerFrame;
    }
    const unsigned entries = m_entries;
    const AnimatorController* controller = m_controller.get();
    GameObject& self = gameObject();
    for (double pass = firstPass; pass <= lastPass; ++pass) {
        for (const BoundEvent& be : bc.events) {
            const double at = pass * length + be.event->time;
            // Events in (from, to], moved by the slack: one just short of `to` fires now and not
            // again in the next interval.
            if (at > to + kSlack) break;  // events are sorted by time
            if (includeFrom ? at < from : at <= from + kSlack) continue;
            const std::string& method = be.event->method;
            bool received = false;
            // Index loop: an event may add components to the object.
            const std::size_t n = self.components().size();
            for (std::size_t i = 0; i < n; ++i) {
                Component* c = self.components()[i].get();
                const TypeInfo* ti = c->typeInfo();
                if (!ti || !ti->findMethod(method)) continue;
                received = true;
                Engine::dispatch(c, method.c_str(), [&] { callMethod(*c, method, be.argument); });
            }
            if (!received)
                Engine::reportFault("MissingNameError", this, method.c_str(), "no behaviour of the object has this method");
            if (m_entries != entries || m_controller.get() != controller) return false;
        }
    }
    return true;
}

void Animator::pose(double stateTime) {
    const int clipIndex = m_controller->states[m_state].clip;
    if (clipIndex < 0) return;
    const BoundClip& bc = *m_bound[clipIndex];
    const double length = bc.clip->length;
    double ct = stateTime;
    if (bc.clip->loop) {
        ct = std::fmod(stateTime, length);
        if (ct == 0 && stateTime > 0) ct = length;  // the end of a pass, not the start of the next
    } else if (ct > length) {
        ct = length;
    }
    const float t = static_cast<float>(ct);
    for (const BoundCurve& b : bc.curves) {
        const AnimCurve& c = *b.curve;
        switch (c.property) {
        case AnimProperty::LocalPosition:
        case AnimProperty::LocalScale: {
            Transform* tr = b.transform.get();
            if (!tr) break;
            const auto v = c.sample(t);
            const bool position = c.property == AnimProperty::LocalPosition;
            const Vec3 cur = position ? tr->localPosition() : tr->localScale();
            const Vec3 next{v[0], v[1], c.dims > 2 ? v[2] : cur.z};
            if (next == cur) break;
            if (position) tr->setLocalPosition(next);
            else tr->setLocalScale(next);
            break;
        }
        case AnimProperty::LocalRotation: {
            Transform* tr = b.transform.get();
            if (!tr) break;
            const auto v = c.sample(t);
            const Quat q = c.zOnly ? Quat::euler(0, 0, v[2]) : Quat::euler(v[0], v[1], v[2]);
            if (!(q == tr->localRotation())) tr->setLocalRotation(q);
            break;
        }
        case AnimProperty::Active: {
            GameObject* g = b.object.get();
            const bool on = c.flags[c.keyAt(t)] != 0;
            if (g && g->activeSelf() != on) g->setActive(on);
            break;
        }
        case AnimProperty::ColliderEnabled: {
            Component* comp = b.component.get();
            const bool on = c.flags[c.keyAt(t)] != 0;
            if (comp && comp->enabled() != on) comp->setEnabled(on);
            break;
        }
        case AnimProperty::Sprite: {
            Component* comp = b.component.get();
            if (!comp) break;
            const Sprite& s = c.sprites[c.keyAt(t)];
            Sprite& slot = b.target == BoundCurve::Target::Image ? static_cast<Image*>(comp)->sprite
                                                                  : static_cast<SpriteRenderer*>(comp)->sprite;
            if (!(slot == s)) slot = s;
            break;
        }
        case AnimProperty::Color: {
            Component* comp = b.component.get();
            if (!comp) break;
            const auto v = c.sample(t);
            const Color col{v[0], v[1], v[2], v[3]};
            if (b.target == BoundCurve::Target::Graphic) static_cast<Graphic*>(comp)->setColor(col);
            else static_cast<SpriteRenderer*>(comp)->setColor(col);
            break;
        }
        }
    }
}

} // namespace tumblet
