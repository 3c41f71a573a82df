#include "engine/core/Engine.h"

#include "engine/core/Behaviour.h"
#include "engine/core/FixedStep.h"
#include "engine/core/SceneBuilder.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

#include <nlohmann/json.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>

namespace tumblet {
namespace {
// Due times are compared with a little slack so that a delay of 0.1 s fires at the fifth 0.02 s
// frame even though 0.02 summed five times is not exactly 0.1 in binary.
constexpr double kTimeSlack = FixedStep::kSlack;
// Rounds of destroy hooks that go on making objects before an unload gives up on them.
constexpr int kMaxUnloadRounds = 64;
// Rounds of due destructions in one frame's end whose destroy hooks ask for more destructions due
// now; what is still due after them waits for the next frame.
constexpr int kMaxDestroyRounds = 64;

/// Times the steps of a frame: each lap() adds the time since the previous lap to a duration.
class StepTimer {
public:
    using Clock = std::chrono::steady_clock;
    StepTimer() : m_begin(Clock::now()), m_last(m_begin) {}
    void lap(FrameTimings::Duration& into) {
        const Clock::time_point now = Clock::now();
        into = now - m_last;
        m_last = now;
    }
    FrameTimings::Duration total() const { return m_last - m_begin; }

private:
    Clock::time_point m_begin, m_last;
};
}  // namespace

Engine::Engine() : m_sceneSettings(std::make_unique<nlohmann::json>(nlohmann::json::object())) { s_current = this; }

Engine::~Engine() {
    // Destroy everything with its hooks while the engine is still whole, then the modules.
    for (auto& g : m_objects) g->m_kept = false;
    destroyRootsExcept({});
    for (auto& r : m_routines)
        if (r.handle) r.handle.destroy();
    m_routines.clear();
    freeDestroyed();
    m_objects.clear();
    // Modules go in reverse order, each unlisted before it is destroyed, so that a module's
    // destructor may still look up the modules that ran before it (and finds none destroyed).
    while (!m_modules.empty()) {
        EngineModule* last = m_modules.back().get();
        std::erase_if(m_moduleIndex, [last](const auto& entry) { return entry.second == last; });
        m_modules.pop_back();
    }
    if (s_current == this) s_current = nullptr;
}

Engine& Engine::current() {
    if (!s_current) throw NullReferenceError("no engine is running");
    return *s_current;
}

void Engine::reportFault(const char* kind, const Component* target, const char* hook, const char* message) noexcept {
    try {
        if (target) Log::format("{} in {}.{} ({}): {}", kind, target->typeName(), hook, target->name(), message);
        else Log::format("{} in {}: {}", kind, hook, message);
    } catch (...) {}
}

bool Engine::runsFrameHooks(const Behaviour* b) {
    // The same test as m_started && isActiveAndEnabled(), without the call.
    return b && b->m_started && b->m_enabled && !b->m_destroyPending && b->m_gameObject && b->m_gameObject->activeInHierarchy();
}

// --- the frame ------------------------------------------------------------------------------------

void Engine::frame(double unscaledSeconds) {
    // Step times go to a copy first, so that the overlay (drawn at step 9) reads a whole frame.
    FrameTimings& t = m_timingsNext;
    StepTimer timer;
    applyPendingSceneLoad();  // 1
    freeDestroyed();          //   objects destroyed since the last frame's end are freed here
    timer.lap(t.sceneLoad);
    readInput();  // 2
    runNetwork();
    advanceTime(unscaledSeconds);  // 3
    timer.lap(t.input);
    runStartHooks();  // 4
    timer.lap(t.start);
    runPhysicsSteps();  // 5
    timer.lap(t.physics);
    runPointerEvents();  // 6
    timer.lap(t.pointer);
    runUpdateHooks();  // 7
    timer.lap(t.update);
    runDueCallsAndRoutines();  // 8
    timer.lap(t.routines);
    runLateHooksAndDraw();  // 9
    timer.lap(t.draw);
    runDueDestructions();  // 10
    timer.lap(t.destruction);
    t.total = timer.total();
    m_timings = t;
}

void Engine::applyPendingSceneLoad() {
    if (!m_hasPendingScene) return;
    if (m_sceneGate && !m_sceneGate(m_pendingScene)) return;  // its files are on their way
    m_hasPendingScene = false;
    try {
        loadSceneNow(m_pendingScene);
    } catch (const std::exception& e) { Log::format("scene \"{}\" failed to load: {}", m_pendingScene, e.what()); }
}

void Engine::readInput() {
    ++m_time.frameCount;
    if (m_inputSource) m_inputSource->poll(m_input, m_time.frameCount);
    m_input.beginFrame();
}

void Engine::runNetwork() {
    // By index: a callback run from here may create a module.
    for (std::size_t i = 0; i < m_modules.size(); ++i) m_modules[i]->network();
}

void Engine::advanceTime(double dt) {
    dt = std::isnan(dt) ? 0.0 : std::clamp(dt, 0.0, TimeState::kMaxFrame);
    m_time.unscaledDeltaTime = static_cast<float>(dt);
    m_time.unscaledTime += dt;
    const double scaled = dt * m_time.timeScale;
    m_time.deltaTime = static_cast<float>(scaled);
    m_time.time += scaled;
    m_frameScaled = scaled;  // joins the physics accumulator at step 5
}

void Engine::runStartHooks() {
    if (m_pendingStart.empty()) return;
    std::vector<Behaviour*> batch;
    batch.swap(m_pendingStart);
    for (Behaviour* b : batch) {
        if (b->isDestroyed() || b->m_destroyPending) continue;
        if (!b->isActiveAndEnabled()) {
            b->m_startQueued = false;  // queued again when it is next enabled
            continue;
        }
        b->m_startQueued = false;
        b->m_started = true;
        dispatch(b, "onStart", [b] { b->onStart(); });
    }
}

void Engine::runPhysicsSteps() {
    const double step = m_time.fixedDeltaTime;
    const FixedStep due = FixedStep::advance(m_time.accumulator, m_frameScaled, step);
    m_time.accumulator = due.accumulator;
    m_timingsNext.physicsSteps = due.steps;
    for (int s = 0; s < due.steps; ++s) {
        m_time.inFixedStep = true;
        m_input.beginPhysicsStep();  // keys read as pressed since the previous step
        const std::size_t n = m_fixedHooks.size();
        for (std::size_t i = 0; i < n; ++i) {
            Behaviour* b = m_fixedHooks[i];
            if (runsFrameHooks(b)) dispatch(b, "onFixedUpdate", [b] { b->onFixedUpdate(); });
        }
        for (auto& m : m_modules) m->physicsStep(step);
        m_input.endPhysicsStep();
        m_time.inFixedStep = false;
    }
}

void Engine::runPointerEvents() {
    for (auto& m : m_modules) m->pointerEvents();
}

void Engine::runUpdateHooks() {
    const std::size_t n = m_updateHooks.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = m_updateHooks[i];
        if (runsFrameHooks(b)) dispatch(b, "onUpdate", [b] { b->onUpdate(); });
    }
}

void Engine::runDueCallsAndRoutines() {
    // Delayed calls, in the order they were asked for.
    if (!m_delayed.empty()) {
        const std::size_t n = m_delayed.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (m_delayed[i].done || m_delayed[i].due > m_time.time + kTimeSlack) continue;
            m_delayed[i].done = true;
            Behaviour* owner = m_delayed[i].owner.get();
            if (!owner) continue;
            const std::string method = m_delayed[i].method;
            dispatch(owner, method.c_str(), [owner, &method] { callMethod(*owner, method); });
        }
        std::erase_if(m_delayed, [](const DelayedCall& c) { return c.done; });
    }
    // Timed routines whose wait is over.
    if (!m_routines.empty()) {
        const std::size_t n = m_routines.size();
        for (std::size_t i = 0; i < n; ++i) {
            RoutineSlot& r = m_routines[i];
            if (r.finished) continue;
            if (!r.handle.promise().ownerAlive()) {
                r.finished = true;  // the object whose code it is died
                continue;
            }
            if (m_time.frameCount < r.readyFrame) continue;
            if (r.kind == WaitKind::Scaled && r.due > m_time.time + kTimeSlack) continue;
            if (r.kind == WaitKind::Realtime && r.due > m_time.unscaledTime + kTimeSlack) continue;
            resumeRoutine(i);
        }
        for (auto& r : m_routines)
            if (r.finished && r.handle) {
                r.handle.destroy();
                r.handle = {};
            }
        std::erase_if(m_routines, [](const RoutineSlot& r) { return r.finished; });
    }
    for (auto& m : m_modules) m->animate();
}

void Engine::runLateHooksAndDraw() {
    const std::size_t n = m_lateHooks.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = m_lateHooks[i];
        if (runsFrameHooks(b)) dispatch(b, "onLateUpdate", [b] { b->onLateUpdate(); });
    }
    for (auto& m : m_modules) m->draw();
}

void Engine::runDueDestructions() {
    // Destructions may ask for more destructions (onDestroy hooks): repeat until none is due.
    for (int round = 0; round < kMaxDestroyRounds && !m_destroyQueue.empty(); ++round) {
        std::vector<Ref<Object>> due;
        for (auto& d : m_destroyQueue)
            if (d.due <= m_time.time + kTimeSlack) due.push_back(d.target);
        if (due.empty()) break;
        std::erase_if(m_destroyQueue, [&](const PendingDestroy& d) { return d.due <= m_time.time + kTimeSlack; });
        for (auto& t : due)
            if (Object* o = t.get()) destroyNow(*o);
    }
    freeDestroyed();
    for (auto& m : m_modules) m->endFrame();
    // The frame after a scene load's: the old scene's objects, pictures and decoded sounds are
    // freed by now (pictures at the new scene's first draw, sounds at the end of its first
    // frame). Their blocks sit below what the new scene allocated, where the C library keeps
    // them for later allocations: the whole pages among them go back to the system (a
    // millisecond or two once per scene), so that the scenes visited before do not weigh on the
    // next one.
    if (m_returnFreedMemoryIn > 0 && --m_returnFreedMemoryIn == 0) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
}

// --- objects ----------------------------------------------------------------------------------------

GameObject& Engine::createSpawning(std::string name, Transform* parent) {
    if (parent && parent->isDestroyed()) {
        Log::format("\"{}\" cannot be created under \"{}\", which is destroyed; it is made a root", name, parent->name());
        parent = nullptr;
    }
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& g = *owned;
    g.m_creationIndex = m_nextCreationIndex++;
    m_objects.push_back(std::move(owned));
    auto t = std::make_unique<Transform>();
    g.m_transform = t.get();
    g.m_components.reserve(2);  // the transform and, nearly always, at least one more
    t->m_gameObject = &g;
    g.m_components.push_back(std::move(t));
    if (parent) {
        g.m_transform->m_parent = parent;
        parent->m_children.push_back(g.m_transform);
    } else {
        m_roots.push_back(&g);
    }
    return g;
}

GameObject& Engine::createObject(std::string name, Transform* parent) {
    GameObject& g = createSpawning(std::move(name), parent);
    // finishSpawn for a tree of one: a new object has no children yet (and no lists are made).
    g.m_spawning = false;
    Transform* p = g.m_transform->parent();
    g.refreshActive(!p || p->gameObject().activeInHierarchy());
    return g;
}

void Engine::finishSpawn(const std::vector<GameObject*>& roots) {
    // Clear the spawning flag on every new object first, so that hooks see a whole hierarchy.
    std::vector<GameObject*> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->m_spawning = false;
        for (Transform* c : g->m_transform->children())
            if (c->gameObject().m_spawning) stack.push_back(&c->gameObject());
    }
    for (GameObject* root : roots) {
        Transform* p = root->m_transform->parent();
        const bool parentActive = !p || p->gameObject().activeInHierarchy();
        root->refreshActive(parentActive);
    }
}

void Engine::discardSpawn(const std::vector<GameObject*>& roots) {
    // Freed at the next freeDestroyed() (end of frame): this may run in the middle of a step whose loop
    // walks the behaviour list.
    for (GameObject* r : roots) destroyObjectTree(*r);
}

void Engine::componentAttached(Component& c) {
    if (auto* b = c.asBehaviour()) {
        const TypeInfo* type = c.typeInfo();
        const std::uint8_t hooks = type ? type->frameHooks : std::uint8_t{kAllFrameHooks};
        if (hooks & kHookFixedUpdate) m_fixedHooks.push_back(b);
        if (hooks & kHookUpdate) m_updateHooks.push_back(b);
        if (hooks & kHookLateUpdate) m_lateHooks.push_back(b);
    }
    GameObject& g = c.gameObject();
    if (!g.m_spawning && g.activeInHierarchy()) {
        createComponentHooks(c);
        if (c.enabled()) enableComponent(c);
    }
}

void Engine::createComponentHooks(Component& c) {
    if (c.m_created) return;
    c.m_created = true;
    dispatch(&c, "onCreate", [&c] { c.onCreate(); });
}

void Engine::enableComponent(Component& c) {
    if (c.m_live || c.m_destroyPending || c.isDestroyed()) return;
    c.m_live = true;
    dispatch(&c, "onEnable", [&c] { c.onEnable(); });
    if (auto* b = c.asBehaviour(); b && !b->m_started && !b->m_startQueued) {
        b->m_startQueued = true;
        m_pendingStart.push_back(b);
    }
}

void Engine::disableComponent(Component& c) {
    if (!c.m_live) return;
    c.m_live = false;
    dispatch(&c, "onDisable", [&c] { c.onDisable(); });
}

void Engine::activate(GameObject& g) {
    // Called by GameObject::refreshActive when g became active in the hierarchy. Components first
    // get onCreate (once), then onEnable.
    for (std::size_t i = 0; i < g.m_components.size(); ++i) {
        Component& c = *g.m_components[i];
        if (c.m_destroyPending) continue;
        createComponentHooks(c);
        if (!g.activeInHierarchy()) return;  // a hook deactivated the object again
        if (c.enabled()) enableComponent(c);
        if (!g.activeInHierarchy()) return;
    }
}

void Engine::deactivate(GameObject& g) {
    for (std::size_t i = 0; i < g.m_components.size(); ++i) {
        Component& c = *g.m_components[i];
        if (auto* b = c.asBehaviour()) stopRoutines(*b);
        disableComponent(c);
    }
}

void Engine::componentEnabledChanged(Component& c) {
    GameObject& g = c.gameObject();
    if (g.m_spawning || !g.activeInHierarchy()) return;
    if (c.enabled()) {
        createComponentHooks(c);
        enableComponent(c);
    } else {
        disableComponent(c);
    }
}

void Engine::rootsChanged(GameObject& g, bool isRoot) {
    auto it = std::find(m_roots.begin(), m_roots.end(), &g);
    if (isRoot && it == m_roots.end()) m_roots.push_back(&g);
    if (!isRoot && it != m_roots.end()) m_roots.erase(it);
}

GameObject* Engine::find(std::string_view name) const {
    // Depth first over the hierarchy, active objects only.
    std::vector<GameObject*> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->m_destroyPending || !g->activeInHierarchy()) continue;
        if (g->name() == name) return g;
        const auto& ch = g->transform().children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    return nullptr;
}

void Engine::keep(GameObject& object) {
    Transform* root = &object.transform().root();
    root->gameObject().m_kept = true;
}

void Engine::destroy(Object& target, float delaySeconds) {
    if (target.isDestroyed()) return;
    m_destroyQueue.push_back({Ref<Object>(&target), m_time.time + std::max(0.0f, delaySeconds)});
}

void Engine::destroyNow(Object& target) {
    if (target.isDestroyed()) return;
    if (auto* g = dynamic_cast<GameObject*>(&target)) {
        if (g->m_destroyPending) return;
        destroyObjectTree(*g);
        return;
    }
    if (auto* c = dynamic_cast<Component*>(&target)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::line("a transform cannot be destroyed on its own; destroy its object");
            return;
        }
        removeComponent(*c);
    }
}

void Engine::removeComponent(Component& c) {
    if (c.m_destroyPending) return;
    disableComponent(c);
    c.m_destroyPending = true;
    if (auto* b = c.asBehaviour()) {
        stopRoutines(*b);
        cancelInvokes(*b);
        m_doomedBehaviours.push_back(b);
    }
    if (c.m_created) dispatch(&c, "onDestroy", [&c] { c.onDestroy(); });
    c.markDestroyed();
    m_componentRemovals.push_back(&c.gameObject());
    m_hasDestroyed = true;
}

void Engine::destroyObjectTree(GameObject& root) {
    // Collect the subtree first (parent before children), then run hooks, then cut it loose.
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->m_destroyPending) continue;
        g->m_destroyPending = true;
        tree.push_back(g);
        const auto& ch = g->transform().children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    for (GameObject* g : tree)
        if (g->m_activeInHierarchy) {
            for (auto& c : g->m_components) {
                if (auto* b = c->asBehaviour()) stopRoutines(*b);
                disableComponent(*c);
            }
        }
    for (GameObject* g : tree)
        for (auto& c : g->m_components) {
            if (auto* b = c->asBehaviour()) {
                stopRoutines(*b);
                cancelInvokes(*b);
                if (!c->m_destroyPending) m_doomedBehaviours.push_back(b);
            }
            c->m_destroyPending = true;
            if (c->m_created) dispatch(c.get(), "onDestroy", [cp = c.get()] { cp->onDestroy(); });
        }
    // The hooks cannot move an object of the tree out of it, nor another one into it (setParent
    // refuses both), but they may create objects under a dying one: those go with the tree, each
    // with its own hooks, until no new one appears.
    for (bool more = true; more;) {
        more = false;
        for (GameObject* g : tree) {
            if (g->transform().m_children.empty()) continue;
            const std::vector<Transform*> children = g->transform().m_children;
            for (Transform* c : children)
                if (!c->gameObject().m_destroyPending) {
                    destroyObjectTree(c->gameObject());
                    more = true;
                }
        }
    }
    // Detach the subtree root from its parent or from the roots.
    Transform& rt = root.transform();
    if (Transform* p = rt.m_parent) {
        std::erase(p->m_children, &rt);
        rt.m_parent = nullptr;
    } else {
        std::erase(m_roots, &root);
    }
    for (GameObject* g : tree) {
        g->m_activeInHierarchy = false;
        for (auto& c : g->m_components) c->markDestroyed();
        g->markDestroyed();
        m_doomedObjects.push_back(g);
    }
    m_hasDestroyed = true;
}

void Engine::freeDestroyed() {
    if (!m_hasDestroyed) return;
    m_hasDestroyed = false;
    // Only what was marked since the last call is looked at: the lists are searched by
    // address (sorted), without touching the objects that stay.
    auto sorted = [](auto& v) {
        std::sort(v.begin(), v.end(), std::less<>());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    // Behaviour lists first: they point into the objects freed below.
    if (!m_doomedBehaviours.empty()) {
        sorted(m_doomedBehaviours);
        auto doomed = [this](Behaviour* b) {
            return std::binary_search(m_doomedBehaviours.begin(), m_doomedBehaviours.end(), b, std::less<>());
        };
        std::erase_if(m_fixedHooks, doomed);
        std::erase_if(m_updateHooks, doomed);
        std::erase_if(m_lateHooks, doomed);
        std::erase_if(m_pendingStart, doomed);
        m_doomedBehaviours.clear();
    }
    // Components removed on their own (their object stays).
    sorted(m_componentRemovals);
    for (GameObject* g : m_componentRemovals) {
        if (g->isDestroyed()) continue;
        std::erase_if(g->m_components, [](const std::unique_ptr<Component>& c) { return c->isDestroyed(); });
    }
    m_componentRemovals.clear();
    if (!m_doomedObjects.empty()) {
        sorted(m_doomedObjects);
        std::erase_if(m_objects, [this](const std::unique_ptr<GameObject>& g) {
            return std::binary_search(m_doomedObjects.begin(), m_doomedObjects.end(), g.get(), std::less<>());
        });
        m_doomedObjects.clear();
    }
}

// --- templates -----------------------------------------------------------------------------------

GameObject& Engine::instantiate(const Template& t, Vec3 position, Quat rotation) {
    GameObject& g = SceneBuilder::installed().buildTemplate(*this, t, nullptr);
    g.transform().setPosition(position);
    g.transform().setRotation(rotation);
    finishSpawn({&g});
    return g;
}

GameObject& Engine::instantiate(const Template& t, Transform* parent) {
    GameObject& g = SceneBuilder::installed().buildTemplate(*this, t, parent);
    finishSpawn({&g});
    return g;
}

// --- scenes ----------------------------------------------------------------------------------------

void Engine::loadScene(std::string name) {
    m_pendingScene = std::move(name);
    m_hasPendingScene = true;
}

void Engine::unloadScene(const std::vector<GameObject*>& incoming) {
    for (auto& m : m_modules) m->onSceneUnloading();
    destroyRootsExcept(incoming);
    // Delayed destructions and calls of the old scene go with it; kept objects keep theirs. The
    // objects themselves are freed at the frame's next step 1 or 10: this may run inside a hook
    // of a loop that still holds them.
    std::erase_if(m_destroyQueue, [](const PendingDestroy& d) { return !d.target; });
    for (auto& m : m_modules) m->onSceneUnloaded();
}

void Engine::destroyRootsExcept(const std::vector<GameObject*>& spared) {
    // Destroy hooks may make new roots: go round until no unkept root is left.
    auto doomed = [&spared](const GameObject* root) {
        return !root->kept() && std::find(spared.begin(), spared.end(), root) == spared.end();
    };
    for (int round = 0;; ++round) {
        std::vector<GameObject*> batch;
        for (GameObject* root : m_roots)
            if (doomed(root)) batch.push_back(root);
        if (batch.empty()) return;
        if (round == kMaxUnloadRounds) {
            Log::format("scene unload: destroy hooks kept making objects for {} rounds; {} left", kMaxUnloadRounds, batch.size());
            return;
        }
        for (GameObject* root : batch) destroyNow(*root);
    }
}

void Engine::loadSceneNow(const std::string& name) {
    // Read and build the new scene first (no hooks run yet): a bad file throws before anything of
    // the old scene changes. Then the old scene goes, and the new one's creation hooks run.
    BuiltScene scene = SceneBuilder::installed().buildScene(*this, name);
    unloadScene(scene.roots);
    m_activeScene = name;
    *m_sceneSettings = std::move(scene.settings);
    if (m_headless)
        m_screenSize = m_headlessScreen.x > 0 && m_headlessScreen.y > 0 ? m_headlessScreen : scene.referenceResolution;
    finishSpawn(scene.roots);
    for (auto& m : m_modules) m->onSceneLoaded();
    m_returnFreedMemoryIn = 2;  // at the end of the frame after this one (runDueDestructions)
}

// --- modules ----------------------------------------------------------------------------------------

void Engine::addModule(std::type_index type, std::unique_ptr<EngineModule> m) {
    m_moduleIndex[type] = m.get();
    m_modules.push_back(std::move(m));
    std::stable_sort(m_modules.begin(), m_modules.end(), [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// --- routines and delayed calls -----------------------------------------------------------------

void Engine::startRoutine(Behaviour& owner, Routine routine) {
    if (!routine.valid()) return;
    if (owner.m_destroyPending || !owner.gameObject().activeInHierarchy()) {
        Log::format("{} ({}): a routine cannot start on an inactive object", owner.typeName(), owner.name());
        return;
    }
    RoutineSlot slot;
    slot.owner = &owner;
    slot.ownerRef = Ref<Behaviour>(&owner);
    slot.handle = routine.release();
    m_routines.push_back(std::move(slot));
    resumeRoutine(m_routines.size() - 1);  // runs at once up to its first wait
}

void Engine::resumeRoutine(std::size_t index) {
    Routine::Handle h = m_routines[index].handle;
    Behaviour* owner = m_routines[index].ownerRef.get();
    // It stops with the behaviour it runs on and with the object whose code it is.
    if (!owner || !h.promise().ownerAlive()) {
        m_routines[index].finished = true;
        return;
    }
    m_routines[index].running = true;
    h.promise().waitKind = WaitKind::None;
    h.resume();
    // The vector may have grown (the routine started others): index again.
    RoutineSlot& r = m_routines[index];
    r.running = false;
    if (h.promise().error) {
        std::exception_ptr err = std::exchange(h.promise().error, nullptr);
        dispatch(owner, "routine", [&err] { std::rethrow_exception(err); });
        r.finished = true;
    }
    if (h.done()) r.finished = true;
    if (r.finished) return;
    r.kind = h.promise().waitKind;
    r.readyFrame = m_time.frameCount + 1;
    if (r.kind == WaitKind::Scaled) r.due = m_time.time + h.promise().waitSeconds;
    else if (r.kind == WaitKind::Realtime) r.due = m_time.unscaledTime + h.promise().waitSeconds;
}

void Engine::stopRoutines(const Behaviour& owner) {
    for (auto& r : m_routines)
        if (r.owner == &owner && !r.finished) {
            r.finished = true;
            if (!r.running && r.handle) {
                r.handle.destroy();
                r.handle = {};
            }
        }
}

void Engine::invoke(Behaviour& owner, std::string method, float delaySeconds) {
    m_delayed.push_back({Ref<Behaviour>(&owner), std::move(method), m_time.time + std::max(0.0f, delaySeconds)});
}

bool Engine::isInvoking(const Behaviour& owner, std::string_view method) const {
    for (const auto& c : m_delayed)
        if (!c.done && c.owner.get() == &owner && c.method == method) return true;
    return false;
}

void Engine::cancelInvokes(const Behaviour& owner) {
    for (auto& c : m_delayed)
        if (c.owner.get() == &owner) c.done = true;
}

}  // namespace tumblet
