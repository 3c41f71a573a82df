#pragma once
// The physics module's state behind PhysicsWorld (internal to engine/physics). One Impl per module
// holds the Box2D world, the registered bodies and colliders and the contact records; its work is
// spread over one file per concern:
//   PhysicsContacts.cpp   Box2D's callbacks (recording only) and the overlaps Box2D leaves out
//   PhysicsTriggers.cpp   contact reports after the step: enter, stay and exit to the behaviours
//   PhysicsShapes.cpp     fixtures: static holders, shapes from transforms, batches, re-binding
//   PhysicsBodies.cpp     Box2D bodies for the Rigidbody2D components, mass
//   PhysicsKinematic.cpp  moves to a place (movePosition, kinematic bodies moved by code)
//   PhysicsSync.cpp       transforms moved by code pushed into the world before steps and queries,
//                         and moved bodies' poses written back after a step
//   PhysicsQueries.cpp    ray casts and overlap tests
//   PhysicsTaps.cpp       pointer presses turned into taps
//   PhysicsDebugDraw.cpp  collider outlines for the debug overlay
// PhysicsWorld.cpp keeps the module itself: its lifetime, settings, a new world per scene and the step.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace tumblet::detail {

inline constexpr float kMaxCastLength = 100000.0f;
// Half extents and radii below this make no shape: Box2D computes the mass of a shape from its area,
// and a zero area turns into NaN positions.
inline constexpr float kMinExtent = 5e-4f;
inline constexpr int kVelocityIterations = 8;
inline constexpr int kPositionIterations = 3;
inline constexpr Vec2 kDefaultGravity{0, -9.81f};
// Static colliders share static bodies, this many to a body. One body for all would make Box2D's
// pair search scan one long contact list (every contact of every static collider) for each new
// candidate pair; one body per collider makes every step walk a long body list. See docs/physics.md.
inline constexpr int kStaticsPerBody = 32;
// A body travels at most this far (and turns at most this much) in one step when it is moved to a
// place: Box2D clips a step's motion at b2_maxTranslation and b2_maxRotation, so a longer move is a
// placement, not a journey.
inline constexpr float kMaxTravel = 0.95f * b2_maxTranslation;
inline constexpr float kMaxTurn = 0.95f * b2_maxRotation;

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 fromB2(const b2Vec2& v) { return {v.x, v.y}; }

/// The turn about z of a 3D rotation: the angle of the rotated x axis in the x-y plane (radians).
/// No turn at all (the common case of a static collider) is 0 without the product and atan2,
/// which give exactly that.
inline float zAngle(const Quat& q) {
    if (q.x == 0 && q.y == 0 && q.z == 0) return 0;
    const Vec3 x = q * Vec3(1, 0, 0);
    return std::atan2(x.y, x.x);
}

inline Vec2 rotate(Vec2 v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

inline Collider2D* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// The layer of a collider's object rides in its fixture's category bits, so that a query's layer
// test reads the fixture it already holds instead of visiting the collider and its object (two
// more cache misses a candidate). Box2D's filter bits mean nothing else here: the module's
// ShouldCollide decides contacts by the layers. They are written in place (SetFilterData would
// queue the fixture's contacts for filtering again, which a layer change does not do).
inline int layerOf(const b2Fixture* f) { return f->GetFilterData().categoryBits; }
inline void setLayerOf(b2Fixture* f, int layer) {
    const_cast<b2Filter&>(f->GetFilterData()).categoryBits = static_cast<uint16>(layer);
}

enum class ContactEvent { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

}  // namespace tumblet::detail

namespace tumblet {

struct PhysicsWorld::Impl : b2ContactListener, b2ContactFilter {
    using ContactEvent = detail::ContactEvent;

    /// What is known about two colliders that touch or overlap. `a` has the lower serial.
    struct Pair {
        Collider2D* a = nullptr;
        Collider2D* b = nullptr;
        int touching = 0;       // Box2D contacts between the two that touch now
        bool manual = false;    // overlap found by the engine itself this step (no Box2D contact)
        bool reported = false;  // the enter went out
        bool trigger = false;
        std::uint8_t heard = 0;  // which sides the enter reached (kHeardA, kHeardB)
        Vec2 point, normal;      // first solid contact: point, normal from a to b
        Vec2 velocityA, velocityB;
    };
    struct Event {
        ContactEvent kind;
        Collider2D* a;
        Collider2D* b;
        std::uint32_t serialA, serialB;
        std::uint8_t heard;
        Vec2 point, normal, velocityA, velocityB;
    };

    explicit Impl(PhysicsWorld& o) : owner(o) {}

    /// Whether a component is a collider or a body, remembered per class: the sync visits every
    /// component under a moved transform, and a failed dynamic_cast (which compares class names up
    /// the hierarchy) costs more than the rest of the visit.
    struct ComponentKinds {
        static constexpr std::uint8_t kCollider = 1, kBody = 2;
        struct Entry {
            const std::type_info* type = nullptr;
            std::uint8_t kind = 0;
        };
        std::array<Entry, 32> entries{};
        std::size_t next = 0;
        std::uint8_t of(Component* c) {
            const std::type_info* t = &typeid(*c);
            for (const Entry& e : entries)
                if (e.type == t) return e.kind;
            std::uint8_t kind = 0;
            if (dynamic_cast<Collider2D*>(c)) kind |= kCollider;
            if (dynamic_cast<Rigidbody2D*>(c)) kind |= kBody;
            entries[next] = {t, kind};
            next = (next + 1) % entries.size();
            return kind;
        }
        Collider2D* collider(Component* c) { return (of(c) & kCollider) ? static_cast<Collider2D*>(c) : nullptr; }
        Rigidbody2D* body(Component* c) { return (of(c) & kBody) ? static_cast<Rigidbody2D*>(c) : nullptr; }
    };
    mutable ComponentKinds kinds;

    PhysicsWorld& owner;
    std::unique_ptr<b2World> world;
    b2Body* staticBody = nullptr;                  // the first holder of static colliders
    std::vector<std::pair<b2Body*, int>> statics;  // holders of static colliders and their counts
    std::size_t firstOpen = 0;                     // every holder before this one is full
    std::vector<Collider2D*> colliders;
    std::vector<Rigidbody2D*> bodies;
    std::unordered_map<const Transform*, int> bodyTransforms;  // transforms that carry a body (and how many)
    std::vector<Rigidbody2D*> movers;                          // bodies that travel in the next step
    std::vector<Collider2D*> dirty;
    std::vector<Collider2D*> pendingStatics;  // static colliders whose shapes wait for the batch
    struct BatchItem {
        std::uint64_t code;
        std::uint32_t serial;
        Collider2D* c;
    };
    std::vector<Collider2D*> batchScratch;  // scratch of createPendingStatics
    std::vector<BatchItem> batchItems;      // scratch of createPendingStatics
    std::map<std::uint64_t, Pair> pairs;
    std::vector<Event> events;
    std::uint32_t nextSerial = 1;
    // The transforms' change list is ours to follow while movesTrusted and no one else took it
    // since our last take (movedTakes); otherwise the next sync looks at every body and collider.
    bool movesTrusted = false;
    std::uint64_t movedTakes = 0;
    std::vector<Transform*> moved;            // the list taken by the current sync
    std::vector<Transform*> walk;             // scratch for visiting the moved subtrees
    std::vector<Rigidbody2D*> movedBodies;    // scratch: bodies under moved transforms
    std::vector<Collider2D*> movedColliders;  // scratch: colliders under moved transforms
    std::vector<Rigidbody2D*> travelling;     // bodies travelling in the current step

    bool movesFollowed() const { return movesTrusted && Transform::movedTakes() == movedTakes; }
    void takeMoves() {
        Transform::takeMoved(moved);
        movedTakes = Transform::movedTakes();
        movesTrusted = true;
    }
    std::uint64_t generation = 0;  // changes when the world is replaced: pending reports are dropped
    Vec2 gravity = detail::kDefaultGravity;

    static std::uint64_t keyOf(const Collider2D& a, const Collider2D& b) {
        const std::uint32_t lo = std::min(a.m_serial, b.m_serial), hi = std::max(a.m_serial, b.m_serial);
        return (std::uint64_t(lo) << 32) | hi;
    }

    /// The pose the transform gives a body: position and turn about z (radians).
    static void poseOf(const Transform& t, Vec2& position, float& angle) {
        position = t.position().xy();
        angle = detail::zAngle(t.rotation());
    }

    // --- contacts (PhysicsContacts.cpp) --------------------------------------------------------------
    /// The record of the two colliders, made (and counted on both) when it is new.
    Pair& pairFor(Collider2D& x, Collider2D& y);
    /// Drops the records that name the collider, without reports.
    void dropPairs(Collider2D& c);
    // Box2D callbacks: record only, never change the world.
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    /// Overlaps Box2D does not look for: a kinematic body against static colliders and other
    /// kinematic bodies, when one side is a trigger.
    void findKinematicOverlaps();

    // --- reports (PhysicsTriggers.cpp) ------------------------------------------------------------
    static constexpr std::uint8_t kHeardA = 1, kHeardB = 2;
    bool live(const Collider2D* c, std::uint32_t serial) const { return c->m_world == &owner && c->m_serial == serial; }
    static Event eventOf(ContactEvent kind, const Pair& p) {
        return {kind, p.a, p.b, p.a->m_serial, p.b->m_serial, p.heard, p.point, p.normal, p.velocityA, p.velocityB};
    }
    /// Calls one contact hook on every enabled behaviour of `self`'s object.
    void deliver(Collider2D& self, Collider2D& other, ContactEvent kind, const Event* e);
    /// Delivers the recorded events in order (see the definition for who hears what).
    void deliverAll(std::vector<Event>& list);
    /// After a step: enters for new pairs, stays for triggers that go on, exits for pairs that ended.
    void report();
    /// The collider left the world: its contacts end now, and the sides that heard a trigger's
    /// enter hear its exit (its own side only when `ownSideHears`).
    void endContactsOf(Collider2D& c, bool ownSideHears);

    // --- shapes (PhysicsShapes.cpp) --------------------------------------------------------------
    void makeWorld();
    /// A static body with room for one more static collider.
    b2Body* staticHolder();
    void countStatic(b2Body* body, int delta);
    Rigidbody2D* nearestBody(const Collider2D& c) const;
    /// Whether the collider no longer lies under the body it is on.
    bool bindingStale(const Collider2D& c) const;
    /// The collider's shape in the frame of the body it is on, from the transforms as they are now.
    ColliderShape shapeFor(const Collider2D& c) const;
    /// Makes the collider's fixture from its shape now. A new static shape wakes the sleeping bodies
    /// it covers when `wakeSleepers` (callers that know no body sleeps pass false).
    void createFixture(Collider2D& c, bool wakeSleepers = true, bool shapeKnown = false);
    /// Whether any body in the world sleeps (a new static shape then looks for the ones it covers).
    bool sleepersExist() const;
    void wakeSleepersUnder(b2Fixture& f);
    void wakePartners(Collider2D& c);
    void destroyFixture(Collider2D& c, bool wake);
    /// Moves the collider to the body it now lies under (or makes it static) after a re-parent.
    void rebind(Collider2D& c);
    /// Makes the fixture again if the shape changed (size, scale, offset, pose on its body).
    void refresh(Collider2D& c);
    void attach(Collider2D& c, Rigidbody2D* rb);
    /// Makes the fixtures of the waiting static colliders, ordered along a Z curve over their bounds.
    void createPendingStatics();
    void detach(Collider2D& c, bool wake);

    // --- bodies (PhysicsBodies.cpp) --------------------------------------------------------------
    static void applyMass(Rigidbody2D& rb);
    static b2BodyType b2Type(BodyType t);
    void makeBody(Rigidbody2D& rb);
    /// Keeps what only the Box2D body knows (its motion) in the component.
    static void saveMotion(Rigidbody2D& rb);
    /// Puts the body in the list of those that travel in the next step (once).
    void requestMove(Rigidbody2D& rb);

    // --- moves to a place (PhysicsKinematic.cpp) -----------------------------------------------------
    /// Before a step: each body sent to a place gets the velocity that takes it there in this step.
    void startMoves(float h);
    /// After a step: travelling bodies get their own velocity back.
    void endMoves();

    // --- transforms into the world (PhysicsSync.cpp) ---------------------------------------------
    void syncBody(Rigidbody2D& rb, bool forStep);
    void syncCollider(Collider2D& c);
    /// Every body and collider, for moves that were not followed.
    void syncEverything(bool forStep);
    /// Fills movedBodies and movedColliders with what lies under the moved transforms.
    void collectMoved();
    /// Adds the transform's own bodies and colliders of this world to those lists.
    void collectComponents(Transform& t);
    /// The bodies and colliders under the moved transforms.
    void syncMoved(bool forStep);
    /// Colliders whose own settings changed.
    void refreshDirty();
    /// After a step: dynamic and kinematic bodies that moved write their pose (z kept) into their
    /// transforms, which counts as synced.
    void pullBodies();

    // --- queries (PhysicsQueries.cpp) ------------------------------------------------------------
    /// Every fixture that may overlap `aabb`, passing the query filters. `onFixture` returns
    /// nothing (the walk goes on) or a bool: false ends the walk.
    template <typename F>
    void query(const b2AABB& aabb, LayerMask mask, bool triggers, F&& onFixture);
    std::vector<Collider2D*> collidersAt(Vec2 point, LayerMask mask, bool triggers);
    static void sortBySerial(std::vector<Collider2D*>& v);
};

}  // namespace tumblet
