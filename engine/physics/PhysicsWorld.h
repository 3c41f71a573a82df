#pragma once
// The physics module: one Box2D world per loaded scene, stepped at the engine's fixed step. It keeps
// bodies and colliders in step with their transforms, reports trigger and collision contacts to the
// behaviours of both objects, answers ray casts and overlap tests, and turns pointer presses into taps.
//
// Each step: push transforms moved by code into the world, step it, pull moved bodies back into
// their transforms, then report contacts (enter, stay every step while overlapping, exit). Contacts
// are recorded while the world steps and reported only after, so a callback may change anything.
// A collider that goes away (disabled, deactivated, destroyed) ends its contacts at once: the other
// side gets its exit then; a collider disabled by its own flag also tells its own object.
//
// Scene settings (the "physics" object of a scene file's "settings"), read at each scene load:
//   "gravity": [0, -9.81]          "ignoreLayers": [[8, 9], ...]   (pairs of layers that never touch)
//   "queriesHitTriggers": true      "queriesStartInColliders": true
//
// Static colliders (those without a body) sit on shared static bodies. Their shapes join Box2D's
// broad-phase tree in batches (before the next step, query or look at the world), in an order that
// follows their places, so that a field of many colliders makes a well-shaped tree.

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class b2World;

namespace tumblet {

class Collider2D;
class GameObject;
class Rigidbody2D;

class PhysicsWorld : public EngineModule {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    /// The engine's physics module, made on first use: engine.module<PhysicsWorld>(), remembered for
    /// the engine asked last (queries and colliders made in a loop ask for it each time, and the
    /// module table is looked up by class name).
    static PhysicsWorld& of(Engine& engine) {
        if (s_last && &s_last->m_engine == &engine) return *s_last;
        return find(engine);
    }

    /// Runs before the other modules in each phase (taps before UI presses).
    int order() const override { return -100; }
    void onSceneUnloaded() override;
    void onSceneLoaded() override;
    void physicsStep(double dt) override;
    void pointerEvents() override;
    /// The outlines of the enabled colliders (solid green, triggers yellow).
    void debugLines(const std::function<void(Vec3, Vec3, Color)>& line) override;

    // --- settings -------------------------------------------------------------------------------
    Vec2 gravity() const;
    void setGravity(Vec2 gravity);
    /// Whether ray casts and overlap tests report triggers. Default: true.
    bool queriesHitTriggers = true;
    /// Whether a ray that starts inside a collider hits it (at distance 0). Default: true.
    bool queriesStartInColliders = true;
    /// Makes colliders on layers a and b pass through each other (or touch again). Layers 0..31.
    /// Takes effect from the next step, also for pairs that touch now.
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool layerCollisionIgnored(int a, int b) const;

    // --- queries (each sees the transforms as they are now) --------------------------------------
    /// The nearest collider on a layer of `mask` along the ray. `direction` need not be unit
    /// length; a zero direction or a negative (or NaN) distance hits nothing; an infinite distance
    /// casts 100000 units.
    RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask);
    /// Colliders on a layer of `mask` that overlap the circle, in creation order.
    std::vector<Collider2D*> overlapCircleAll(Vec2 center, float radius, LayerMask mask);
    /// The first of overlapCircleAll, or nullptr.
    Collider2D* overlapCircle(Vec2 center, float radius, LayerMask mask);
    /// Whether overlapCircleAll would be non-empty. Stops at the first collider that touches,
    /// wherever the tree has it: for callers that ask whether a place is taken, not by what.
    bool overlapCircleAny(Vec2 center, float radius, LayerMask mask);
    /// Colliders on a layer of `mask` that contain the point, in creation order.
    std::vector<Collider2D*> overlapPointAll(Vec2 point, LayerMask mask);

    /// Pushes transforms moved by code (and changed shapes) into the world. Steps and queries do
    /// this themselves.
    void syncTransforms();

    // --- the view that taps go through ----------------------------------------------------------
    /// Screen pixels (origin lower left) to world. Empty: through the drawing module's main camera
    /// (RenderSystem::screenToWorld); no taps while there is neither this nor a camera.
    std::function<Vec3(Vec3)> screenToWorld;
    /// The drawing order of an object, or none. Empty: the highest sorting order of its renderers
    /// (RenderSystem::sortingOrderOf). Taps go to the highest; ties (and objects without one, which
    /// count as 0) go to the later created.
    std::function<std::optional<int>(const GameObject&)> sortingOrderOf;

    /// The Box2D world of the current scene (for tools and measurements; do not keep it across loads).
    b2World& box2d();
    /// Physics steps taken since the module was made.
    std::uint64_t stepCount() const { return m_stepCount; }

    // --- used by the components -----------------------------------------------------------------
    void addCollider(Collider2D& c);
    void removeCollider(Collider2D& c, bool ownSideHears);
    void forget(Collider2D& c);
    void colliderChanged(Collider2D& c);
    void addBody(Rigidbody2D& rb);
    void removeBody(Rigidbody2D& rb);
    void bodySettingsChanged(Rigidbody2D& rb);
    void bodyTypeChanged(Rigidbody2D& rb);
    void massChanged(Rigidbody2D& rb);
    /// The body travels in the next step (movePosition, or a kinematic body moved by code).
    void moveRequested(Rigidbody2D& rb);
    /// Gives the static colliders added since the last batch their shapes in the world.
    void createPendingShapes();

    struct Impl;

private:
    /// Pushes moved transforms and changed shapes into the world. Before a step, kinematic bodies
    /// moved by code are left where they are, to travel to their new place in the step.
    void sync(bool forStep);
    void readSettings();
    void setIgnoreBits(int a, int b, bool ignore);
    void newWorld();
    /// of() for an engine other than the last one asked.
    static PhysicsWorld& find(Engine& engine);

    Engine& m_engine;
    std::unique_ptr<Impl> m_impl;
    std::array<std::uint32_t, 32> m_ignore{};  // bit b of m_ignore[a]: layers a and b pass through
    std::uint64_t m_stepCount = 0;
    static inline PhysicsWorld* s_last = nullptr;  // the module of(engine) found last; cleared when it goes
};

}  // namespace tumblet
