#pragma once
// The engine: owns the scene objects, the clock, input, the random source and the engine modules
// (physics, drawing, UI, sound, animations), and runs one frame per call of frame().
//
// One frame, in this order (the games rely on it):
//   1 pending scene load    2 input, network state    3 time    4 first-frame hooks
//   5 physics steps (fixed 0.02 s: physics-step hooks, world step, contacts)
//   6 pointer events (taps, UI)    7 per-frame hooks
//   8 delayed calls, timed routines, module animations (tweens)
//   9 late hooks, drawing    10 destructions that are due
// Objects created during a frame get onCreate at once and onStart at the next frame's step 4.
// Objects are freed only at steps 1 and 10: one destroyed in the middle of a step (by a scene
// loaded at once from a hook, say) is cut from the hierarchy and skipped by every loop at once, but
// its memory stays until then, so that nothing the frame still holds points to freed memory.
// One engine is current at a time (Engine::current()); the static facades (Time, Input, Random,
// SceneManager) read it.

#include "engine/core/FrameTimings.h"
#include "engine/core/GameObject.h"
#include "engine/core/InputState.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tumblet {

class Behaviour;
class TemplateAsset;
class Template;

/// A service of the engine with a part in the frame (physics, UI, drawing, tweens). Created on first
/// use through Engine::module<M>(); phases run in ascending order().
class EngineModule {
public:
    virtual ~EngineModule() = default;
    /// Lower runs first within each phase.
    virtual int order() const { return 0; }
    /// Before the old scene's objects are destroyed / after they are gone (new world, clear state).
    virtual void onSceneUnloading() {}
    virtual void onSceneUnloaded() {}
    /// After a scene file's objects were created and their creation hooks ran.
    virtual void onSceneLoaded() {}
    /// Step 2, after input: received network state is applied here, before any hook of the frame.
    virtual void network() {}
    /// Step 5, once per fixed step, after the physics-step hooks.
    virtual void physicsStep(double dt) {}
    /// Step 6.
    virtual void pointerEvents() {}
    /// Step 8, after delayed calls and routines.
    virtual void animate() {}
    /// Step 9, after late hooks.
    virtual void draw() {}
    /// Step 9, while the drawing module draws its debug overlay (F1): lines in world units that
    /// this module wants shown (physics: the collider outlines). Must not create modules.
    virtual void debugLines(const std::function<void(Vec3, Vec3, Color)>& line) {}
    /// Step 10, after the due destructions.
    virtual void endFrame() {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine in use; throws NullReferenceError if none exists.
    static Engine& current();
    static Engine* currentOrNull() { return s_current; }

    /// Runs one whole frame of `unscaledSeconds` real time (clamped to 0..1/3 s; not a number: 0).
    void frame(double unscaledSeconds);
    /// How long each step of the last whole frame took (the debug overlay shows it).
    const FrameTimings& frameTimings() const { return m_timings; }

    // --- objects --------------------------------------------------------------------------------
    /// Creates an active, empty scene object (a transform only) under `parent` (nullptr: a root).
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    /// Destroys an object (with its children) or a component after `delaySeconds` of scaled time;
    /// 0 means at the end of this frame. Hooks onDisable and onDestroy run then.
    void destroy(Object& target, float delaySeconds = 0);
    /// Keeps a root object (and its children) across scene loads.
    void keep(GameObject& object);
    /// The first active object of that name, in hierarchy order, or nullptr.
    GameObject* find(std::string_view name) const;
    /// Root objects in hierarchy order (scene file order, then creation order; kept ones included).
    const std::vector<GameObject*>& roots() const { return m_roots; }
    /// Every live component of class T on active objects (enabled or not), in creation order.
    template <typename T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        for (const auto& g : m_objects)
            if (!g->m_destroyPending && g->activeInHierarchy())
                for (T* t : g->getComponents<T>()) out.push_back(t);
        return out;
    }

    // --- templates ------------------------------------------------------------------------------
    /// Copies a template at a world position and rotation (a root object); hooks run at once.
    GameObject& instantiate(const Template& t, Vec3 position, Quat rotation = Quat::identity());
    /// Copies a template under `parent`, keeping the template's local pose.
    GameObject& instantiate(const Template& t, Transform* parent);

    // --- scenes ---------------------------------------------------------------------------------
    /// Asks for the scene `name` ("150" = assets/scenes/150.json) to load at the next frame's step 1.
    void loadScene(std::string name);
    /// Asks for the active scene to load again at the next frame.
    void reloadScene() { loadScene(m_activeScene); }
    /// Whether a scene's files are all there to load it (the browser fetches a scene's files when
    /// it is first opened). While the gate says no, an asked-for load waits and the old scene
    /// runs on; asked again each frame. No gate: every scene is ready.
    void setSceneGate(std::function<bool(const std::string&)> gate) { m_sceneGate = std::move(gate); }
    /// Loads a scene at once; throws LoadError and keeps the old scene on failure. From inside a
    /// hook the old scene's hooks stop at once and the new one's creation hooks run before the
    /// frame's next hook; the old objects are freed at the next step 1 or 10.
    void loadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return m_activeScene; }
    /// The "settings" object of the active scene file (reference resolution, physics, ...).
    const nlohmann::json& sceneSettings() const { return *m_sceneSettings; }

    // --- time, input, random --------------------------------------------------------------------
    TimeState& time() { return m_time; }
    const TimeState& time() const { return m_time; }
    InputState& input() { return m_input; }
    RandomSource& random() { return m_random; }
    /// The source polled at step 2 (SDL events or a script); nullptr for none. Not owned.
    void setInputSource(InputSource* source) { m_inputSource = source; }

    /// Screen size in pixels (window size, or the scene's reference resolution headless).
    Vec2 screenSize() const { return m_screenSize; }
    void setScreenSize(Vec2 size) { m_screenSize = size; }
    /// True headless (no window): the screen follows each scene's reference resolution, or the
    /// size given to setHeadlessScreenSize.
    bool headless() const { return m_headless; }
    /// Headless: the screen size every scene lays out for instead of its reference resolution
    /// (a phone's shape checked without a window); (0, 0) goes back to the reference.
    void setHeadlessScreenSize(Vec2 size) {
        m_headlessScreen = size;
        if (m_headless && size.x > 0 && size.y > 0) m_screenSize = size;
    }
    void setHeadless(bool headless) { m_headless = headless; }
    /// Converts world to screen pixels through the main camera (set by the drawing module).
    std::function<Vec2(Vec3)> worldToScreen;

    /// Asks the window loop to stop after this frame.
    void quit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }

    // --- modules --------------------------------------------------------------------------------
    template <typename M>
    M& module() {
        auto it = m_moduleIndex.find(std::type_index(typeid(M)));
        if (it != m_moduleIndex.end()) return static_cast<M&>(*it->second);
        auto m = std::make_unique<M>(*this);
        M& ref = *m;
        addModule(std::type_index(typeid(M)), std::move(m));
        return ref;
    }
    /// Every module, in phase order.
    const std::vector<std::unique_ptr<EngineModule>>& modules() const { return m_modules; }
    template <typename M>
    M* findModule() const {
        auto it = m_moduleIndex.find(std::type_index(typeid(M)));
        return it == m_moduleIndex.end() ? nullptr : static_cast<M*>(it->second);
    }

    // --- the dispatcher -------------------------------------------------------------------------
    /// Runs `f` (a hook, callback, routine step, UI event ...) of `target`; a fault inside it is
    /// caught and written as one log line: "<kind> in <Class>.<hook> (<object>): <message>".
    template <typename F>
    static void dispatch(const Component* target, const char* hook, F&& f) noexcept {
        try {
            f();
        } catch (const EngineError& e) { reportFault(e.kind(), target, hook, e.what()); } catch (const std::exception& e) {
            reportFault("Exception", target, hook, e.what());
        } catch (...) { reportFault("UnknownError", target, hook, "unknown exception"); }
    }
    static void reportFault(const char* kind, const Component* target, const char* hook, const char* message) noexcept;

    // --- routines and delayed calls (used by Behaviour) -----------------------------------------
    void startRoutine(Behaviour& owner, Routine routine);
    void stopRoutines(const Behaviour& owner);
    void invoke(Behaviour& owner, std::string method, float delaySeconds);
    bool isInvoking(const Behaviour& owner, std::string_view method) const;
    void cancelInvokes(const Behaviour& owner);

    // --- used by the scene loader ---------------------------------------------------------------
    /// Creates an object whose hooks wait until finishSpawn (scene and template building).
    GameObject& createSpawning(std::string name, Transform* parent);
    /// Activates freshly built roots in order: onCreate and onEnable of each object, depth first.
    void finishSpawn(const std::vector<GameObject*>& roots);
    /// Drops freshly built roots without running any hook (a failed load).
    void discardSpawn(const std::vector<GameObject*>& roots);

    // --- used by GameObject / Component ---------------------------------------------------------
    void componentAttached(Component& c);
    void activate(GameObject& g);    // runs hooks for a subtree that became active
    void deactivate(GameObject& g);  // runs onDisable for a subtree that became inactive
    void componentEnabledChanged(Component& c);
    void rootsChanged(GameObject& g, bool isRoot);

private:
    /// Started, enabled and active in the hierarchy: the test of the per-frame hook loops, read
    /// from the fields at hand (it runs for every behaviour in every phase).
    static bool runsFrameHooks(const Behaviour* b);
    void applyPendingSceneLoad();   // 1
    void readInput();               // 2
    void runNetwork();              // 2, after input: the modules' network phase
    void advanceTime(double dt);    // 3
    void runStartHooks();           // 4
    void runPhysicsSteps();         // 5
    void runPointerEvents();        // 6
    void runUpdateHooks();          // 7
    void runDueCallsAndRoutines();  // 8
    void runLateHooksAndDraw();     // 9
    void runDueDestructions();      // 10

    void unloadScene(const std::vector<GameObject*>& incoming);
    void destroyRootsExcept(const std::vector<GameObject*>& spared);
    void createComponentHooks(Component& c);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void destroyNow(Object& target);
    void destroyObjectTree(GameObject& g);
    void removeComponent(Component& c);
    void freeDestroyed();
    void addModule(std::type_index type, std::unique_ptr<EngineModule> m);
    void resumeRoutine(std::size_t index);

    struct RoutineSlot {
        Behaviour* owner = nullptr;
        Ref<Behaviour> ownerRef;
        Routine::Handle handle;
        WaitKind kind = WaitKind::None;
        double due = 0;
        int readyFrame = 0;
        bool finished = false;
        bool running = false;
    };
    struct DelayedCall {
        Ref<Behaviour> owner;
        std::string method;
        double due = 0;
        bool done = false;
    };
    struct PendingDestroy {
        Ref<Object> target;
        double due = 0;
    };

    static inline Engine* s_current = nullptr;

    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<GameObject*> m_roots;
    // Behaviours in creation order, one list per frame hook, each holding only the behaviours whose
    // class overrides that hook (see FrameHook); entries leave when the destroyed are freed.
    std::vector<Behaviour*> m_fixedHooks, m_updateHooks, m_lateHooks;
    std::vector<Behaviour*> m_pendingStart;
    std::vector<RoutineSlot> m_routines;
    std::vector<DelayedCall> m_delayed;
    std::vector<PendingDestroy> m_destroyQueue;
    std::vector<std::unique_ptr<EngineModule>> m_modules;
    std::unordered_map<std::type_index, EngineModule*> m_moduleIndex;
    bool m_hasDestroyed = false;
    // What the next freeDestroyed() frees, so that it need not visit every object and behaviour.
    std::vector<GameObject*> m_doomedObjects;      // destroyed objects (with their components)
    std::vector<GameObject*> m_componentRemovals;  // objects that lost a component on its own
    std::vector<Behaviour*> m_doomedBehaviours;    // behaviours marked for removal

    TimeState m_time;
    double m_frameScaled = 0;    // this frame's scaled time, for the physics steps of step 5
    FrameTimings m_timings;      // the last whole frame
    FrameTimings m_timingsNext;  // the frame running
    InputState m_input;
    InputSource* m_inputSource = nullptr;
    RandomSource m_random;
    Vec2 m_screenSize{1080, 1920};
    Vec2 m_headlessScreen{0, 0};
    bool m_headless = true;
    bool m_quitRequested = false;
    std::uint64_t m_nextCreationIndex = 1;

    std::string m_activeScene;
    int m_returnFreedMemoryIn = 0;  // frame ends until freed heap memory goes back to the system
    std::string m_pendingScene;
    bool m_hasPendingScene = false;
    std::function<bool(const std::string&)> m_sceneGate;
    // Behind a pointer so that this header needs only the forward declaration of the JSON library.
    std::unique_ptr<nlohmann::json> m_sceneSettings;
};

}  // namespace tumblet
