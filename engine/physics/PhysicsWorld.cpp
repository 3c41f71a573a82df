#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <typeinfo>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace tumblet {
namespace {

constexpr float kMaxCastLength = 100000.0f;
// Half extents and radii below this make no shape: Box2D computes the mass of a shape from its area,
// and a zero area turns into NaN positions.
constexpr float kMinExtent = 5e-4f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr Vec2 kDefaultGravity{0, -9.81f};
// Static colliders share static bodies, this many to a body. One body for all would make Box2D's
// pair search scan one long contact list (every contact of every static collider) for each new
// candidate pair; one body per collider makes every step walk a long body list. See docs/physics.md.
constexpr int kStaticsPerBody = 32;
// A body travels at most this far (and turns at most this much) in one step when it is moved to a
// place: Box2D clips a step's motion at b2_maxTranslation and b2_maxRotation, so a longer move is a
// placement, not a journey.
constexpr float kMaxTravel = 0.95f * b2_maxTranslation;
constexpr float kMaxTurn = 0.95f * b2_maxRotation;

b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 fromB2(const b2Vec2& v) { return {v.x, v.y}; }

/// The turn about z of a 3D rotation: the angle of the rotated x axis in the x-y plane (radians).
float zAngle(const Quat& q) {
    const Vec3 x = q * Vec3(1, 0, 0);
    return std::atan2(x.y, x.x);
}

Vec2 rotate(Vec2 v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

bool usable(const ColliderShape& s) {
    if (s.kind == ColliderShape::Kind::Circle) return std::isfinite(s.radius) && s.radius >= kMinExtent;
    return std::isfinite(s.halfExtents.x) && std::isfinite(s.halfExtents.y) && s.halfExtents.x >= kMinExtent &&
           s.halfExtents.y >= kMinExtent && std::isfinite(s.center.x) && std::isfinite(s.center.y) &&
           std::isfinite(s.angle);
}

Collider2D* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

/// Whether the circle (in world coordinates) overlaps the fixture's shape itself, without the
/// polygon skin Box2D keeps for contacts: the tree gives candidates by fattened bounds. The same
/// test as b2TestOverlap, with the polygon's radius taken as 0 instead of copying the polygon.
bool circleTouches(const b2CircleShape& circle, b2Fixture* f) {
    b2DistanceInput input;
    input.proxyA.Set(&circle, 0);
    input.proxyB.Set(f->GetShape(), 0);
    if (f->GetShape()->GetType() == b2Shape::e_polygon) input.proxyB.m_radius = 0;
    input.transformA.SetIdentity();
    input.transformB = f->GetBody()->GetTransform();
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < 10.0f * b2_epsilon;
}

/// The circle and its bounds for an overlap test; false for a radius or centre that is not usable.
bool probe(Vec2 center, float radius, b2CircleShape& circle, b2AABB& box) {
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y)) return false;
    circle.m_p = toB2(center);
    circle.m_radius = radius;
    box.lowerBound = toB2(center) - b2Vec2(radius, radius);
    box.upperBound = toB2(center) + b2Vec2(radius, radius);
    return true;
}

/// Makes Box2D filter every existing contact again, and look for new pairs, at the next step.
void refilterAll(b2World& world, b2Body* anyBody) {
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
    // Refilter queues the proxies but leaves the pair search to the end of the next step; placing
    // a body (where it is) makes the world search at the start of the step instead.
    if (anyBody) anyBody->SetTransform(anyBody->GetPosition(), anyBody->GetAngle());
}

enum class ContactEvent { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

} // namespace

// --- the world's state ----------------------------------------------------------------------------

struct PhysicsWorld::Impl : b2ContactListener, b2ContactFilter {
    /// What is known about two colliders that touch or overlap. `a` has the lower serial.
    struct Pair {
        Collider2D* a = nullptr;
        Collider2D* b = nullptr;
        int touching = 0;       // Box2D contacts between the two that touch now
        bool manual = false;    // overlap found by the engine itself this step (no Box2D contact)
        bool reported = false;  // the enter went out
        bool trigger = false;
        std::uint8_t heard = 0; // which sides the enter reached (kHeardA, kHeardB)
        Vec2 point, normal;     // first solid contact: point, normal from a to b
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
    b2Body* staticBody = nullptr;     // the first holder of static colliders
    std::vector<std::pair<b2Body*, int>> statics;  // holders of static colliders and their counts
    std::size_t firstOpen = 0;                      // every holder before this one is full
    std::vector<Collider2D*> colliders;
    std::vector<Rigidbody2D*> bodies;
    std::unordered_map<const Transform*, int> bodyTransforms;  // transforms that carry a body (and how many)
    std::vector<Rigidbody2D*> movers;  // bodies that travel in the next step
    std::vector<Collider2D*> dirty;
    std::vector<Collider2D*> pendingStatics;  // static colliders whose shapes wait for the batch
    struct BatchItem {
        std::uint64_t code;
        std::uint32_t serial;
        Collider2D* c;
    };
    std::vector<Collider2D*> batchScratch;    // scratch of createPendingStatics
    std::vector<BatchItem> batchItems;        // scratch of createPendingStatics
    std::map<std::uint64_t, Pair> pairs;
    std::vector<Event> events;
    std::uint32_t nextSerial = 1;
    // The transforms' change list is ours to follow while movesTrusted and no one else took it
    // since our last take (movedTakes); otherwise the next sync looks at every body and collider.
    bool movesTrusted = false;
    std::uint64_t movedTakes = 0;
    std::vector<Transform*> moved;              // the list taken by the current sync
    std::vector<Transform*> walk;               // scratch for visiting the moved subtrees
    std::vector<Rigidbody2D*> movedBodies;      // scratch: bodies under moved transforms
    std::vector<Collider2D*> movedColliders;    // scratch: colliders under moved transforms

    bool movesFollowed() const { return movesTrusted && Transform::movedTakes() == movedTakes; }
    void takeMoves() {
        Transform::takeMoved(moved);
        movedTakes = Transform::movedTakes();
        movesTrusted = true;
    }
    std::uint64_t generation = 0;  // changes when the world is replaced: pending reports are dropped
    Vec2 gravity = kDefaultGravity;

    static std::uint64_t keyOf(const Collider2D& a, const Collider2D& b) {
        const std::uint32_t lo = std::min(a.m_serial, b.m_serial), hi = std::max(a.m_serial, b.m_serial);
        return (std::uint64_t(lo) << 32) | hi;
    }

    Pair& pairFor(Collider2D& x, Collider2D& y) {
        auto [it, added] = pairs.try_emplace(keyOf(x, y));
        Pair& p = it->second;
        if (added) {
            p.a = x.m_serial < y.m_serial ? &x : &y;
            p.b = p.a == &x ? &y : &x;
            p.trigger = x.m_isTrigger || y.m_isTrigger;
            ++x.m_pairCount;
            ++y.m_pairCount;
        }
        return p;
    }

    // --- Box2D callbacks: record only, never change the world ----------------------------------

    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
        Collider2D* a = colliderOf(fa);
        Collider2D* b = colliderOf(fb);
        if (!a || !b) return b2ContactFilter::ShouldCollide(fa, fb);
        return !owner.layerCollisionIgnored(a->gameObject().layer(), b->gameObject().layer());
    }

    void BeginContact(b2Contact* contact) override {
        Collider2D* x = colliderOf(contact->GetFixtureA());
        Collider2D* y = colliderOf(contact->GetFixtureB());
        if (!x || !y) return;
        Pair& p = pairFor(*x, *y);
        ++p.touching;
        if (!p.reported && !p.trigger && !contact->GetFixtureA()->IsSensor() && !contact->GetFixtureB()->IsSensor()) {
            b2WorldManifold m;
            contact->GetWorldManifold(&m);
            const int n = contact->GetManifold()->pointCount;
            Vec2 point = fromB2(m.points[0]);
            if (n == 2) point = (fromB2(m.points[0]) + fromB2(m.points[1])) * 0.5f;
            Vec2 normal = fromB2(m.normal);  // from fixture A to fixture B
            const bool flipped = p.a != x;
            p.point = point;
            p.normal = flipped ? -normal : normal;
            const Vec2 vx = fromB2(contact->GetFixtureA()->GetBody()->GetLinearVelocityFromWorldPoint(toB2(point)));
            const Vec2 vy = fromB2(contact->GetFixtureB()->GetBody()->GetLinearVelocityFromWorldPoint(toB2(point)));
            p.velocityA = flipped ? vy : vx;
            p.velocityB = flipped ? vx : vy;
        }
    }

    void EndContact(b2Contact* contact) override {
        Collider2D* x = colliderOf(contact->GetFixtureA());
        Collider2D* y = colliderOf(contact->GetFixtureB());
        if (!x || !y) return;
        auto it = pairs.find(keyOf(*x, *y));
        if (it != pairs.end() && it->second.touching > 0) --it->second.touching;
    }

    // --- bodies and shapes ------------------------------------------------------------------------

    void makeWorld() {
        world = std::make_unique<b2World>(toB2(gravity));
        world->SetContactListener(this);
        world->SetContactFilter(this);
        statics.clear();
        firstOpen = 0;
        staticBody = staticHolder();
    }

    /// A static body with room for one more static collider.
    b2Body* staticHolder() {
        // Holders before firstOpen are full: a field of many colliders fills them in order.
        for (; firstOpen < statics.size(); ++firstOpen)
            if (statics[firstOpen].second < kStaticsPerBody) return statics[firstOpen].first;
        b2BodyDef def;
        def.type = b2_staticBody;
        def.userData.pointer = statics.size() + 1;  // marks a holder: its index + 1
        statics.push_back({world->CreateBody(&def), 0});
        return statics.back().first;
    }

    void countStatic(b2Body* body, int delta) {
        const uintptr_t mark = body->GetUserData().pointer;
        if (mark > 0 && mark <= statics.size() && statics[mark - 1].first == body) {
            statics[mark - 1].second += delta;
            if (delta < 0) firstOpen = std::min<std::size_t>(firstOpen, mark - 1);
        }
    }

    /// The pose the transform gives a body: position and turn about z (radians).
    static void poseOf(const Transform& t, Vec2& position, float& angle) {
        position = t.position().xy();
        angle = zAngle(t.rotation());
    }

    Rigidbody2D* nearestBody(const Collider2D& c) const {
        // Only transforms that carry a body of this world can hold one: most colliders (walls,
        // rooms, pick-ups) have none above them, and the walk then costs a lookup per level.
        if (bodyTransforms.empty()) return nullptr;
        for (Transform* t = &c.transform(); t; t = t->parent()) {
            if (!bodyTransforms.contains(t)) continue;
            const auto& comps = t->gameObject().components();
            for (std::size_t i = 1; i < comps.size(); ++i)  // the first component is the transform
                if (auto* rb = kinds.body(comps[i].get()); rb && rb->m_world == &owner && rb->m_body) return rb;
        }
        return nullptr;
    }

    /// Whether the collider no longer lies under the body it is on: a re-parent (of it or of an
    /// ancestor) took it from under its body, or put it under another or nearer one. Walks up to the
    /// body, so it costs a lookup per level between the collider and its body (to the root for a
    /// static collider).
    bool bindingStale(const Collider2D& c) const {
        const Transform* holder = c.m_rigidbody ? &c.m_rigidbody->transform() : nullptr;
        if (bodyTransforms.empty()) return holder != nullptr;
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            if (t == holder) return false;
            if (bodyTransforms.contains(t)) return true;
        }
        return holder != nullptr;
    }

    /// The collider's shape in the frame of the body it is on, from the transforms as they are now.
    ColliderShape shapeFor(const Collider2D& c) const {
        const Transform& t = c.transform();
        const Vec3 ls = t.lossyScale();
        ColliderShape s = c.localShape({std::fabs(ls.x), std::fabs(ls.y)});
        const Vec2 center = t.transformPoint(Vec3(c.m_offset.x, c.m_offset.y, 0)).xy();
        float angle = zAngle(t.rotation());
        if (c.m_rigidbody) {
            Vec2 bodyPos;
            float bodyAngle;
            poseOf(c.m_rigidbody->transform(), bodyPos, bodyAngle);
            s.center = rotate(center - bodyPos, -bodyAngle);
            angle -= bodyAngle;
        } else {
            s.center = center;
        }
        if (s.kind == ColliderShape::Kind::Box) s.angle = angle;
        return s;
    }

    /// Makes the collider's fixture from its shape now. A new static shape wakes the sleeping bodies
    /// it covers when `wakeSleepers` (callers that know no body sleeps pass false).
    void createFixture(Collider2D& c, bool wakeSleepers = true, bool shapeKnown = false) {
        if (!shapeKnown) c.m_shape = shapeFor(c);
        if (!usable(c.m_shape)) return;
        b2Body* body = c.m_rigidbody ? c.m_rigidbody->m_body : staticHolder();
        b2PolygonShape box;
        b2CircleShape circle;
        b2FixtureDef def;
        if (c.m_shape.kind == ColliderShape::Kind::Circle) {
            circle.m_p = toB2(c.m_shape.center);
            circle.m_radius = c.m_shape.radius;
            def.shape = &circle;
        } else {
            box.SetAsBox(c.m_shape.halfExtents.x, c.m_shape.halfExtents.y, toB2(c.m_shape.center), c.m_shape.angle);
            def.shape = &box;
        }
        def.density = 1;
        def.friction = c.m_friction;
        def.restitution = c.m_bounciness;
        def.isSensor = c.m_isTrigger;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        c.m_fixture = body->CreateFixture(&def);
        if (c.m_rigidbody) {
            applyMass(*c.m_rigidbody);
            // Box2D updates no contact between two bodies that are not awake.
            body->SetAwake(true);
        } else {
            countStatic(body, 1);
            if (wakeSleepers) wakeSleepersUnder(*c.m_fixture);
        }
    }

    /// Whether any body in the world sleeps (a new static shape then looks for the ones it covers).
    bool sleepersExist() const {
        for (const Rigidbody2D* rb : bodies) {
            const b2Body* b = rb->m_body;
            if (b->GetType() != b2_staticBody && !b->IsAwake() && b->IsEnabled()) return true;
        }
        return false;
    }

    /// Wakes the sleeping bodies whose shapes the new static shape overlaps: Box2D updates no
    /// contact between a static and a sleeping body, so a trigger placed over a resting ball would
    /// never report it.
    void wakeSleepersUnder(b2Fixture& f) {
        struct Query : b2QueryCallback {
            b2Fixture* f;
            bool ReportFixture(b2Fixture* g) override {
                b2Body* gb = g->GetBody();
                if (gb->GetType() == b2_staticBody || gb->IsAwake() || !gb->IsEnabled()) return true;
                if (b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, f->GetBody()->GetTransform(), gb->GetTransform()))
                    gb->SetAwake(true);
                return true;
            }
        } q;
        q.f = &f;
        world->QueryAABB(&q, f.GetAABB(0));
    }

    /// Wakes the bodies on both sides of the collider's contacts, so that a rebuilt shape finds its
    /// contacts again in the next step (Box2D leaves contacts between sleeping bodies as they are).
    void wakePartners(Collider2D& c) {
        if (c.m_fixture) c.m_fixture->GetBody()->SetAwake(true);
        if (c.m_pairCount == 0) return;
        for (auto& [key, p] : pairs) {
            if (p.a != &c && p.b != &c) continue;
            Collider2D* other = p.a == &c ? p.b : p.a;
            if (other->m_fixture) other->m_fixture->GetBody()->SetAwake(true);
        }
    }

    void destroyFixture(Collider2D& c, bool wake) {
        if (!c.m_fixture) return;
        if (wake) wakePartners(c);
        b2Body* body = c.m_fixture->GetBody();
        body->DestroyFixture(c.m_fixture);
        c.m_fixture = nullptr;
        countStatic(body, -1);
        if (c.m_rigidbody && c.m_rigidbody->m_body == body) applyMass(*c.m_rigidbody);
    }

    /// Moves the collider to the body it now lies under (or makes it static) after a re-parent.
    /// Its contacts go on without an exit and a new enter where the new shape still touches.
    void rebind(Collider2D& c) {
        Rigidbody2D* rb = nearestBody(c);
        if (rb == c.m_rigidbody) {
            refresh(c);
            return;
        }
        detach(c, true);
        attach(c, rb);
    }

    /// Makes the fixture again if the shape changed (size, scale, offset, pose on its body).
    void refresh(Collider2D& c) {
        // A static shape waiting for its batch is made there, from the transforms as they are then
        // (making it here too would leave a second fixture behind, naming the collider after it goes).
        if (c.m_shapePending) return;
        const ColliderShape s = shapeFor(c);
        if (s == c.m_shape && (c.m_fixture || !usable(s))) return;
        destroyFixture(c, true);
        createFixture(c);
        if (c.m_fixture) wakePartners(c);
    }

    void attach(Collider2D& c, Rigidbody2D* rb) {
        c.m_rigidbody = rb;
        if (rb) {
            rb->m_colliders.push_back(&c);
            createFixture(c);
        } else {
            // Box2D's tree is built by inserting one leaf after another, and its shape depends much
            // on the order: a field of colliders placed in random order makes a poor tree that
            // every step pays for. Static shapes wait and go in together, in space-filling order
            // (their shapes are taken then, from the transforms as they are at that time).
            c.m_shapePending = true;
            pendingStatics.push_back(&c);
        }
    }

    /// Makes the fixtures of the waiting static colliders, ordered along a Z curve over their
    /// bounds (creation order among equal places).
    void createPendingStatics() {
        if (pendingStatics.empty()) return;
        // The two lists trade buffers, so that a batch of one (a collider made between two queries)
        // allocates nothing. Nothing below adds to the pending list.
        std::vector<Collider2D*>& list = batchScratch;
        list.swap(pendingStatics);
        std::vector<BatchItem>& items = batchItems;
        items.clear();
        Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        Vec2 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
        for (Collider2D* c : list) {
            if (!c->m_shapePending) continue;
            c->m_shapePending = false;
            c->m_shape = shapeFor(*c);
            const Vec2 p = c->m_shape.center;
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
            items.push_back({0, c->m_serial, c});
        }
        if (items.size() > 1) {
            const float sx = hi.x > lo.x ? 65535.0f / (hi.x - lo.x) : 0, sy = hi.y > lo.y ? 65535.0f / (hi.y - lo.y) : 0;
            auto spread = [](std::uint32_t v) {
                std::uint64_t x = v & 0xFFFF;
                x = (x | (x << 8)) & 0x00FF00FFu;
                x = (x | (x << 4)) & 0x0F0F0F0Fu;
                x = (x | (x << 2)) & 0x33333333u;
                x = (x | (x << 1)) & 0x55555555u;
                return x;
            };
            for (BatchItem& it : items) {
                const Vec2 p = it.c->m_shape.center;
                const float fx = std::clamp((p.x - lo.x) * sx, 0.0f, 65535.0f);
                const float fy = std::clamp((p.y - lo.y) * sy, 0.0f, 65535.0f);
                const std::uint32_t qx = std::isfinite(fx) ? static_cast<std::uint32_t>(fx) : 0;
                const std::uint32_t qy = std::isfinite(fy) ? static_cast<std::uint32_t>(fy) : 0;
                it.code = spread(qx) | (spread(qy) << 1);
            }
            std::sort(items.begin(), items.end(), [](const BatchItem& a, const BatchItem& b) {
                return a.code != b.code ? a.code < b.code : a.serial < b.serial;
            });
        }
        const bool wake = sleepersExist();
        for (const BatchItem& it : items) createFixture(*it.c, wake, true);
        list.clear();
    }

    void detach(Collider2D& c, bool wake) {
        if (c.m_shapePending) {
            c.m_shapePending = false;
            std::erase(pendingStatics, &c);
        }
        destroyFixture(c, wake);
        if (c.m_rigidbody) std::erase(c.m_rigidbody->m_colliders, &c);
        c.m_rigidbody = nullptr;
    }

    static void applyMass(Rigidbody2D& rb) {
        b2Body* body = rb.m_body;
        if (!body || body->GetType() != b2_dynamicBody) return;
        body->ResetMassData();
        b2MassData md;
        body->GetMassData(&md);
        if (md.mass > 0) {
            md.I *= rb.m_mass / md.mass;  // inertia grows with density like mass does
        } else {
            md.center.SetZero();
            md.I = 0;
        }
        md.mass = rb.m_mass;
        body->SetMassData(&md);
    }

    static b2BodyType b2Type(BodyType t) {
        switch (t) {
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
        default: return b2_dynamicBody;
        }
    }

    void makeBody(Rigidbody2D& rb) {
        b2BodyDef def;
        Vec2 p;
        float a;
        poseOf(rb.transform(), p, a);
        def.type = b2Type(rb.m_type);
        def.position = toB2(p);
        def.angle = a;
        def.linearVelocity = toB2(rb.m_velocity);
        def.angularVelocity = rb.m_angularVelocity * math::kDeg2Rad;
        def.linearDamping = rb.m_drag;
        def.gravityScale = rb.m_gravityScale;
        def.fixedRotation = rb.m_freezeRotation;
        def.enabled = rb.m_simulated;
        rb.m_body = world->CreateBody(&def);
        rb.m_travelFromSet = false;
        rb.m_pulledPosition = p;
        rb.m_pulledAngle = a;
        rb.m_syncedVersion = rb.transform().worldVersion();
        applyMass(rb);
    }

    /// Keeps what only the Box2D body knows (its motion) in the component.
    static void saveMotion(Rigidbody2D& rb) {
        if (!rb.m_body) return;
        rb.m_velocity = fromB2(rb.m_body->GetLinearVelocity());
        rb.m_angularVelocity = rb.m_body->GetAngularVelocity() * math::kRad2Deg;
    }

    // --- moves to a place ---------------------------------------------------------------------------

    std::vector<Rigidbody2D*> travelling;  // bodies travelling in the current step

    /// Before a step: each body sent to a place gets the velocity that takes it there in this step,
    /// starting from where the last step left it. A kinematic body moved through its transform goes
    /// on with its own velocity on top and is put exactly at the end; a dynamic body's velocity
    /// allows for its gravity and drag, and contacts may stop it. A move longer than a step can
    /// travel is a placement.
    void startMoves(float h) {
        travelling.clear();
        if (movers.empty()) return;
        for (Rigidbody2D* rb : movers) {
            b2Body* body = rb->m_body;
            rb->m_mover = false;
            const bool kinematic = body->GetType() == b2_kinematicBody;
            const bool dynamic = body->GetType() == b2_dynamicBody;
            Vec2 from = fromB2(body->GetPosition());
            float fromAngle = body->GetAngle();
            Vec2 to = from;
            float toAngle = fromAngle;
            if (rb->m_travelFromSet && kinematic) {
                from = rb->m_travelFrom;
                fromAngle = rb->m_travelFromAngle;
                to = rb->m_pulledPosition;  // the transform's pose
                toAngle = rb->m_pulledAngle;
            }
            rb->m_travelFromSet = false;
            const bool moveAsked = rb->m_moveTarget.has_value();
            if (moveAsked) to = *rb->m_moveTarget;
            rb->m_moveTarget.reset();
            if (!kinematic && !dynamic) {
                body->SetTransform(toB2(to), toAngle);
                continue;
            }
            const Vec2 ownV = fromB2(body->GetLinearVelocity());
            const float ownW = body->GetAngularVelocity();
            // A kinematic body moved through its transform keeps its own motion on top, as it did
            // when moves by code were placements; movePosition replaces it for the step.
            const bool keepsOwn = kinematic && !moveAsked;
            const Vec2 end = keepsOwn ? to + ownV * h : to;
            const float endAngle = keepsOwn ? toAngle + ownW * h : toAngle;
            const Vec2 travel = end - from;
            const float turn = kinematic ? std::remainder(endAngle - fromAngle, 2 * math::kPi) : 0;
            const bool canTravel = h > 0 && std::isfinite(travel.x) && std::isfinite(travel.y) && std::isfinite(turn) &&
                                   travel.length() <= kMaxTravel && std::fabs(turn) <= kMaxTurn;
            if (!canTravel) {
                body->SetTransform(toB2(to), toAngle);
                body->SetAwake(true);
                if (dynamic) continue;  // placed, and goes on with its own velocity
            } else if (kinematic) {
                const b2Vec2& p = body->GetPosition();
                if (p.x != from.x || p.y != from.y || body->GetAngle() != fromAngle) body->SetTransform(toB2(from), fromAngle);
            }
            rb->m_snapAtEnd = kinematic;
            rb->m_travelEnd = end;
            rb->m_travelEndAngle = endAngle;
            rb->m_savedVelocity = ownV;
            rb->m_savedAngularVelocity = ownW;
            travelling.push_back(rb);
            if (kinematic) {
                body->SetLinearVelocity(canTravel ? toB2(travel / h) : toB2(keepsOwn ? ownV : Vec2{}));
                body->SetAngularVelocity(canTravel ? turn / h : (keepsOwn ? ownW : 0));
            } else {
                // Box2D adds gravity to the velocity, then damps it, then moves the body: aim so that
                // the velocity it moves with is the one that reaches the place.
                const Vec2 g = fromB2(world->GetGravity()) * body->GetGravityScale();
                const Vec2 v = travel / h * (1 + h * body->GetLinearDamping()) - g * h;
                body->SetLinearVelocity(toB2(v));
            }
            body->SetAwake(true);
        }
        movers.clear();
    }

    /// After a step: travelling bodies get their own velocity back; kinematic ones sit exactly at
    /// the end of their travel.
    void endMoves() {
        for (Rigidbody2D* rb : travelling) {
            b2Body* body = rb->m_body;
            if (!body) continue;
            if (rb->m_snapAtEnd) {
                const b2Vec2& p = body->GetPosition();
                if (p.x != rb->m_travelEnd.x || p.y != rb->m_travelEnd.y || body->GetAngle() != rb->m_travelEndAngle)
                    body->SetTransform(toB2(rb->m_travelEnd), rb->m_travelEndAngle);
                body->SetAngularVelocity(rb->m_savedAngularVelocity);
            }
            body->SetLinearVelocity(toB2(rb->m_savedVelocity));
        }
        travelling.clear();
    }

    // --- reports ------------------------------------------------------------------------------------

    bool live(const Collider2D* c, std::uint32_t serial) const { return c->m_world == &owner && c->m_serial == serial; }

    /// Calls one contact hook on every enabled behaviour of `self`'s object.
    void deliver(Collider2D& self, Collider2D& other, ContactEvent kind, const Event* e) {
        GameObject& g = self.gameObject();
        if (!g.activeInHierarchy()) return;
        const std::uint64_t gen = generation;
        Collision2D collision;
        if (kind == ContactEvent::CollisionEnter) {
            const bool selfIsA = e->a == &self;
            collision.collider = &other;
            collision.otherCollider = &self;
            collision.rigidbody = other.m_rigidbody;
            collision.point = e->point;
            collision.normal = selfIsA ? -e->normal : e->normal;
            collision.relativeVelocity = selfIsA ? e->velocityA - e->velocityB : e->velocityB - e->velocityA;
        }
        const auto& comps = g.components();
        // The first component is always the transform.
        for (std::size_t i = 1; i < comps.size(); ++i) {
            Component* comp = comps[i].get();
            if (comp == &self || comp == self.m_rigidbody) continue;
            Behaviour* b = comp->asBehaviour();
            if (!b || !b->isActiveAndEnabled()) continue;
            switch (kind) {
            case ContactEvent::TriggerEnter:
                Engine::dispatch(b, "onTriggerEnter", [&] { b->onTriggerEnter(other); });
                break;
            case ContactEvent::TriggerStay:
                Engine::dispatch(b, "onTriggerStay", [&] { b->onTriggerStay(other); });
                break;
            case ContactEvent::TriggerExit:
                Engine::dispatch(b, "onTriggerExit", [&] { b->onTriggerExit(other); });
                break;
            case ContactEvent::CollisionEnter: {
                Collision2D copy = collision;  // a hook may change its copy
                Engine::dispatch(b, "onCollisionEnter", [&] { b->onCollisionEnter(copy); });
                break;
            }
            }
            if (generation != gen || !g.activeInHierarchy()) return;
        }
    }

    static constexpr std::uint8_t kHeardA = 1, kHeardB = 2;

    /// Delivers the recorded events in order. An enter goes to side a, then to side b, each only
    /// while the pair still exists, and marks who heard it: an exit goes only to those, so that
    /// no side hears an exit without its enter. A stay needs both colliders still in the world.
    void deliverAll(std::vector<Event>& list) {
        const std::uint64_t gen = generation;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Event e = list[i];
            if (generation != gen) return;
            const bool liveA = live(e.a, e.serialA), liveB = live(e.b, e.serialB);
            switch (e.kind) {
            case ContactEvent::TriggerEnter:
            case ContactEvent::CollisionEnter: {
                if (!liveA || !liveB) break;
                const std::uint64_t key = (std::uint64_t(e.serialA) << 32) | e.serialB;
                auto it = pairs.find(key);
                if (it == pairs.end()) break;
                it->second.heard |= kHeardA;
                deliver(*e.a, *e.b, e.kind, &e);
                if (generation != gen) return;
                it = pairs.find(key);
                if (it == pairs.end() || !live(e.a, e.serialA) || !live(e.b, e.serialB)) break;
                it->second.heard |= kHeardB;
                deliver(*e.b, *e.a, e.kind, &e);
                break;
            }
            case ContactEvent::TriggerStay:
                if (!liveA || !liveB) break;
                deliver(*e.a, *e.b, e.kind, &e);
                if (generation != gen) return;
                if (live(e.a, e.serialA) && live(e.b, e.serialB)) deliver(*e.b, *e.a, e.kind, &e);
                break;
            case ContactEvent::TriggerExit:
                if (liveA && (e.heard & kHeardA)) deliver(*e.a, *e.b, e.kind, &e);
                if (generation != gen) return;
                if (live(e.b, e.serialB) && (e.heard & kHeardB)) deliver(*e.b, *e.a, e.kind, &e);
                break;
            }
        }
    }

    static Event eventOf(ContactEvent kind, const Pair& p) {
        return {kind, p.a, p.b, p.a->m_serial, p.b->m_serial, p.heard, p.point, p.normal, p.velocityA, p.velocityB};
    }

    /// After a step: enters for new pairs, stays for triggers that go on, exits for pairs that ended.
    void report() {
        if (pairs.empty()) return;
        events.clear();
        for (auto it = pairs.begin(); it != pairs.end();) {
            Pair& p = it->second;
            const bool touching = p.touching > 0 || p.manual;
            p.manual = false;
            p.trigger = p.a->m_isTrigger || p.b->m_isTrigger;
            if (!touching) {
                if (p.reported && p.trigger) events.push_back(eventOf(ContactEvent::TriggerExit, p));
                --p.a->m_pairCount;
                --p.b->m_pairCount;
                it = pairs.erase(it);
                continue;
            }
            if (!p.reported) {
                p.reported = true;
                events.push_back(eventOf(p.trigger ? ContactEvent::TriggerEnter : ContactEvent::CollisionEnter, p));
            } else if (p.trigger) {
                events.push_back(eventOf(ContactEvent::TriggerStay, p));
            }
            ++it;
        }
        // Hooks may end contacts (disable, destroy) and those report at once: deliver from a copy.
        std::vector<Event> list;
        list.swap(events);
        deliverAll(list);
        if (events.empty()) events.swap(list);  // keep the buffer
    }

    /// Overlaps Box2D does not look for: a kinematic body against static colliders and other
    /// kinematic bodies, when one side is a trigger.
    void findKinematicOverlaps() {
        for (Rigidbody2D* rb : bodies) {
            b2Body* body = rb->m_body;
            if (!body || body->GetType() != b2_kinematicBody || !body->IsEnabled()) continue;
            for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
                struct Query : b2QueryCallback {
                    Impl* impl;
                    b2Fixture* f;
                    bool ReportFixture(b2Fixture* g) override {
                        b2Body* gb = g->GetBody();
                        if (gb == f->GetBody() || gb->GetType() == b2_dynamicBody) return true;
                        if (!f->IsSensor() && !g->IsSensor()) return true;
                        if (!impl->ShouldCollide(f, g)) return true;
                        if (!b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, f->GetBody()->GetTransform(), gb->GetTransform()))
                            return true;
                        Collider2D* a = colliderOf(f);
                        Collider2D* b = colliderOf(g);
                        if (a && b) impl->pairFor(*a, *b).manual = true;
                        return true;
                    }
                } q;
                q.impl = this;
                q.f = f;
                world->QueryAABB(&q, f->GetAABB(0));
            }
        }
    }

    /// Every fixture that may overlap `aabb`, passing the query filters.
    template <typename F>
    void query(const b2AABB& aabb, LayerMask mask, bool triggers, F&& onFixture) {
        struct Query : b2QueryCallback {
            F* fn;
            LayerMask mask;
            bool triggers;
            bool ReportFixture(b2Fixture* g) override {
                Collider2D* c = colliderOf(g);
                if (!c || (!triggers && g->IsSensor()) || !mask.contains(c->gameObject().layer())) return true;
                (*fn)(g, *c);
                return true;
            }
        } q;
        q.fn = &onFixture;
        q.mask = mask;
        q.triggers = triggers;
        world->QueryAABB(&q, aabb);
    }

    std::vector<Collider2D*> collidersAt(Vec2 point, LayerMask mask, bool triggers) {
        std::vector<Collider2D*> out;
        b2AABB box;
        box.lowerBound = toB2(point) - b2Vec2(1e-4f, 1e-4f);
        box.upperBound = toB2(point) + b2Vec2(1e-4f, 1e-4f);
        query(box, mask, triggers, [&](b2Fixture* g, Collider2D& c) {
            if (g->TestPoint(toB2(point))) out.push_back(&c);
        });
        sortBySerial(out);
        return out;
    }

    static void sortBySerial(std::vector<Collider2D*>& v) {
        std::sort(v.begin(), v.end(), [](const Collider2D* x, const Collider2D* y) { return x->m_serial < y->m_serial; });
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
};

// --- the module ---------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : m_engine(engine), m_impl(std::make_unique<Impl>(*this)) {
    m_impl->makeWorld();
    readSettings();
}

PhysicsWorld::~PhysicsWorld() {
    // The engine destroys every object before its modules, and each component leaves the world
    // when it is disabled or destroyed: nothing is registered any more.
    if (s_last == this) s_last = nullptr;
}

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (s_last && &s_last->m_engine == &engine) return *s_last;
    s_last = &engine.module<PhysicsWorld>();
    return *s_last;
}

b2World& PhysicsWorld::box2d() {
    m_impl->createPendingStatics();
    return *m_impl->world;
}

void PhysicsWorld::createPendingShapes() { m_impl->createPendingStatics(); }

Vec2 PhysicsWorld::gravity() const { return m_impl->gravity; }

void PhysicsWorld::setGravity(Vec2 gravity) {
    m_impl->gravity = gravity;
    m_impl->world->SetGravity(toB2(gravity));
    for (Rigidbody2D* rb : m_impl->bodies)
        if (rb->m_body) rb->m_body->SetAwake(true);
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::format("ignoreLayerCollision: layers must be 0..31 (got {} and {})", a, b);
        return;
    }
    setIgnoreBits(a, b, ignore);
    // Contacts that exist are filtered again at the next step (and end there if now ignored).
    refilterAll(*m_impl->world, m_impl->staticBody);
}

void PhysicsWorld::setIgnoreBits(int a, int b, bool ignore) {
    const std::uint32_t bitB = 1u << b, bitA = 1u << a;
    if (ignore) {
        m_ignore[a] |= bitB;
        m_ignore[b] |= bitA;
    } else {
        m_ignore[a] &= ~bitB;
        m_ignore[b] &= ~bitA;
    }
}

bool PhysicsWorld::layerCollisionIgnored(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (m_ignore[a] >> b) & 1u;
}

void PhysicsWorld::readSettings() {
    m_ignore.fill(0);
    Vec2 gravity = kDefaultGravity;
    queriesHitTriggers = true;
    queriesStartInColliders = true;
    const nlohmann::json& settings = m_engine.sceneSettings();
    if (settings.is_object() && settings.contains("physics")) {
        const nlohmann::json& s = settings["physics"];
        try {
            if (!s.is_object()) throw std::runtime_error("\"physics\" must be an object");
            if (s.contains("gravity")) {
                const auto& g = s["gravity"];
                if (!g.is_array() || g.size() != 2 || !g[0].is_number() || !g[1].is_number() ||
                    !std::isfinite(g[0].get<float>()) || !std::isfinite(g[1].get<float>()))
                    throw std::runtime_error("\"gravity\" must be [x, y], numbers within the range of a float");
                gravity = {g[0].get<float>(), g[1].get<float>()};
            }
            if (s.contains("queriesHitTriggers")) queriesHitTriggers = s["queriesHitTriggers"].get<bool>();
            if (s.contains("queriesStartInColliders")) queriesStartInColliders = s["queriesStartInColliders"].get<bool>();
            if (s.contains("ignoreLayers")) {
                for (const auto& pair : s["ignoreLayers"]) {
                    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
                        throw std::runtime_error("\"ignoreLayers\" must list pairs of layers [a, b]");
                    const long long a = pair[0].get<long long>(), b = pair[1].get<long long>();
                    if (a < 0 || a > 31 || b < 0 || b > 31) throw std::runtime_error("layers must be 0..31");
                    setIgnoreBits(a, b, true);
                }
            }
        } catch (const std::exception& e) {
            Log::format("scene \"{}\": physics settings: {}", m_engine.activeSceneName(), e.what());
        }
    }
    setGravity(gravity);
    refilterAll(*m_impl->world, m_impl->staticBody);
}

void PhysicsWorld::onSceneUnloaded() { newWorld(); }

void PhysicsWorld::onSceneLoaded() { readSettings(); }

void PhysicsWorld::newWorld() {
    // Kept objects move to the new world with their motion; their contacts with each other go on
    // (found again in the next step) without a new enter.
    Impl& w = *m_impl;
    ++w.generation;
    for (Rigidbody2D* rb : w.bodies) Impl::saveMotion(*rb);
    std::unique_ptr<b2World> old = std::move(w.world);
    w.makeWorld();
    for (Collider2D* c : w.colliders) {
        c->m_fixture = nullptr;
        c->m_shapePending = false;
    }
    w.pendingStatics.clear();
    for (Rigidbody2D* rb : w.bodies) w.makeBody(*rb);
    for (Collider2D* c : w.colliders) w.createFixture(*c, false);  // every body is new and awake
    for (auto& [key, p] : w.pairs) {
        p.touching = 0;
        p.manual = false;
    }
    old.reset();
    w.movesTrusted = false;
}

// --- components come and go -----------------------------------------------------------------------

void PhysicsWorld::addCollider(Collider2D& c) {
    Impl& w = *m_impl;
    if (c.m_world) return;
    c.m_world = this;
    c.m_serial = w.nextSerial++;
    c.m_index = w.colliders.size();
    c.m_pairCount = 0;
    c.m_dirty = false;
    w.colliders.push_back(&c);
    w.attach(c, w.nearestBody(c));
    c.m_syncedVersion = c.transform().worldVersion();
}

void PhysicsWorld::removeCollider(Collider2D& c, bool ownSideHears) {
    Impl& w = *m_impl;
    if (c.m_world != this) return;
    w.detach(c, false);
    if (c.m_dirty) {
        std::erase(w.dirty, &c);
        c.m_dirty = false;
    }
    const std::size_t i = c.m_index;
    w.colliders[i] = w.colliders.back();
    w.colliders[i]->m_index = i;
    w.colliders.pop_back();
    c.m_world = nullptr;

    // Its contacts end now; triggers that were reported hear their exit.
    std::vector<Impl::Event> exits;
    if (c.m_pairCount > 0) {
        for (auto it = w.pairs.begin(); it != w.pairs.end();) {
            Impl::Pair& p = it->second;
            if (p.a != &c && p.b != &c) {
                ++it;
                continue;
            }
            if (p.reported && (p.trigger || p.a->m_isTrigger || p.b->m_isTrigger))
                exits.push_back(Impl::eventOf(ContactEvent::TriggerExit, p));
            --p.a->m_pairCount;
            --p.b->m_pairCount;
            it = w.pairs.erase(it);
        }
    }
    c.m_pairCount = 0;
    const std::uint64_t gen = w.generation;
    for (const Impl::Event& e : exits) {
        if (w.generation != gen) return;
        const bool cIsA = e.a == &c;
        Collider2D* other = cIsA ? e.b : e.a;
        const std::uint32_t otherSerial = cIsA ? e.serialB : e.serialA;
        const bool otherHeard = e.heard & (cIsA ? Impl::kHeardB : Impl::kHeardA);
        const bool ownHeard = e.heard & (cIsA ? Impl::kHeardA : Impl::kHeardB);
        if (otherHeard && w.live(other, otherSerial)) w.deliver(*other, c, ContactEvent::TriggerExit, &e);
        if (ownSideHears && ownHeard && w.generation == gen && !c.isDestroyed())
            w.deliver(c, *other, ContactEvent::TriggerExit, &e);
    }
}

void PhysicsWorld::forget(Collider2D& c) {
    // Without reports: only for a collider deleted while registered.
    Impl& w = *m_impl;
    for (auto it = w.pairs.begin(); it != w.pairs.end();) {
        if (it->second.a == &c || it->second.b == &c) {
            --it->second.a->m_pairCount;
            --it->second.b->m_pairCount;
            it = w.pairs.erase(it);
        } else {
            ++it;
        }
    }
    removeCollider(c, false);
}

void PhysicsWorld::colliderChanged(Collider2D& c) {
    if (c.m_world != this || c.m_dirty) return;
    c.m_dirty = true;
    m_impl->dirty.push_back(&c);
}

void PhysicsWorld::addBody(Rigidbody2D& rb) {
    Impl& w = *m_impl;
    if (rb.m_world) return;
    rb.m_world = this;
    rb.m_index = w.bodies.size();
    w.bodies.push_back(&rb);
    ++w.bodyTransforms[&rb.transform()];
    w.makeBody(rb);
    if (rb.m_moveTarget) moveRequested(rb);
    // Colliders of this object and its children now move with this body, unless a nearer one holds them.
    for (Collider2D* c : rb.gameObject().getComponentsInChildren<Collider2D>()) {
        if (c->m_world != this || c->m_rigidbody == &rb || w.nearestBody(*c) != &rb) continue;
        w.detach(*c, true);
        w.attach(*c, &rb);
        c->m_syncedVersion = c->transform().worldVersion();
    }
}

void PhysicsWorld::removeBody(Rigidbody2D& rb) {
    Impl& w = *m_impl;
    if (rb.m_world != this) return;
    Impl::saveMotion(rb);
    const std::vector<Collider2D*> held = rb.m_colliders;
    for (Collider2D* c : held) w.detach(*c, true);
    w.world->DestroyBody(rb.m_body);
    rb.m_body = nullptr;
    rb.m_moveTarget.reset();
    rb.m_travelFromSet = false;
    if (rb.m_mover) {
        rb.m_mover = false;
        std::erase(w.movers, &rb);
    }
    if (auto it = w.bodyTransforms.find(&rb.transform()); it != w.bodyTransforms.end() && --it->second <= 0)
        w.bodyTransforms.erase(it);
    const std::size_t i = rb.m_index;
    w.bodies[i] = w.bodies.back();
    w.bodies[i]->m_index = i;
    w.bodies.pop_back();
    rb.m_world = nullptr;
    // Colliders that stay in the world go to the next body up, or become static. Those of an object
    // that is going away wait without a shape for their own removal.
    for (Collider2D* c : held)
        if (c->isActiveAndEnabled()) {
            w.attach(*c, w.nearestBody(*c));
            c->m_syncedVersion = c->transform().worldVersion();
        }
}

void PhysicsWorld::bodySettingsChanged(Rigidbody2D& rb) {
    b2Body* body = rb.m_body;
    if (rb.m_world != this || !body) return;
    body->SetGravityScale(rb.m_gravityScale);
    body->SetLinearDamping(rb.m_drag);
    body->SetFixedRotation(rb.m_freezeRotation);
    if (body->IsEnabled() != rb.m_simulated) body->SetEnabled(rb.m_simulated);
    body->SetAwake(true);
    Impl::applyMass(rb);
}

void PhysicsWorld::bodyTypeChanged(Rigidbody2D& rb) {
    if (rb.m_world != this || !rb.m_body) return;
    rb.m_body->SetType(Impl::b2Type(rb.m_type));
    Impl::applyMass(rb);
}

void PhysicsWorld::massChanged(Rigidbody2D& rb) {
    if (rb.m_world == this) Impl::applyMass(rb);
}

void PhysicsWorld::moveRequested(Rigidbody2D& rb) {
    if (rb.m_world != this || rb.m_mover) return;
    rb.m_mover = true;
    m_impl->movers.push_back(&rb);
}

// --- the step -------------------------------------------------------------------------------------------

void PhysicsWorld::syncTransforms() { sync(false); }

void PhysicsWorld::sync(bool forStep) {
    Impl& w = *m_impl;
    w.createPendingStatics();
    const bool followed = w.movesFollowed();
    if (followed && !Transform::anyMoved() && w.dirty.empty()) return;
    w.takeMoves();

    const auto syncBody = [&](Rigidbody2D& rb) {
        const std::uint64_t v = rb.transform().worldVersion();
        if (v == rb.m_syncedVersion) return;
        rb.m_syncedVersion = v;
        Vec2 p;
        float a;
        Impl::poseOf(rb.transform(), p, a);
        rb.m_pulledPosition = p;
        rb.m_pulledAngle = a;
        b2Body* body = rb.m_body;
        const b2Transform& xf = body->GetTransform();
        if (xf.p.x == p.x && xf.p.y == p.y && body->GetAngle() == a) return;
        if (body->GetType() == b2_kinematicBody) {
            // Moved by code: it travels there in the next step, from where the last step left it.
            if (!rb.m_travelFromSet) {
                rb.m_travelFromSet = true;
                rb.m_travelFrom = fromB2(xf.p);
                rb.m_travelFromAngle = body->GetAngle();
                moveRequested(rb);
            }
            // Until then queries see it at its new place.
            if (forStep) return;
        }
        body->SetTransform(toB2(p), a);
        body->SetAwake(true);
    };
    const auto syncCollider = [&](Collider2D& c) {
        const std::uint64_t v = c.transform().worldVersion();
        if (v == c.m_syncedVersion) return;
        c.m_syncedVersion = v;
        if (w.bindingStale(c)) w.rebind(c);
        else w.refresh(c);
    };

    if (!followed) {
        // Moves we did not see (a new world, or the list taken elsewhere): look at everything.
        for (Rigidbody2D* rb : w.bodies) syncBody(*rb);
        for (Collider2D* c : w.colliders) syncCollider(*c);
    } else if (!w.moved.empty()) {
        // Only what sits under a moved transform can have a new stamp. Visited in the same order as
        // a full pass (bodies, then colliders, each in registration order), so the result is the same.
        w.movedBodies.clear();
        w.movedColliders.clear();
        for (Transform* root : w.moved) {
            if (!root) continue;
            w.walk.assign(1, root);
            while (!w.walk.empty()) {
                Transform* t = w.walk.back();
                w.walk.pop_back();
                const auto& comps = t->gameObject().components();
                for (std::size_t i = 1; i < comps.size(); ++i) {  // the first component is the transform
                    Component* comp = comps[i].get();
                    const std::uint8_t kind = w.kinds.of(comp);
                    if (kind & Impl::ComponentKinds::kCollider) {
                        auto* c = static_cast<Collider2D*>(comp);
                        if (c->m_world == this) w.movedColliders.push_back(c);
                    } else if (kind & Impl::ComponentKinds::kBody) {
                        auto* rb = static_cast<Rigidbody2D*>(comp);
                        if (rb->m_world == this) w.movedBodies.push_back(rb);
                    }
                }
                w.walk.insert(w.walk.end(), t->children().begin(), t->children().end());
            }
        }
        const auto byIndex = [](const auto* x, const auto* y) { return x->m_index < y->m_index; };
        std::sort(w.movedBodies.begin(), w.movedBodies.end(), byIndex);
        w.movedBodies.erase(std::unique(w.movedBodies.begin(), w.movedBodies.end()), w.movedBodies.end());
        std::sort(w.movedColliders.begin(), w.movedColliders.end(), byIndex);
        w.movedColliders.erase(std::unique(w.movedColliders.begin(), w.movedColliders.end()), w.movedColliders.end());
        for (Rigidbody2D* rb : w.movedBodies) syncBody(*rb);
        for (Collider2D* c : w.movedColliders) syncCollider(*c);
    }
    if (!w.dirty.empty()) {
        std::vector<Collider2D*> list;
        list.swap(w.dirty);
        for (Collider2D* c : list) {
            c->m_dirty = false;
            if (c->m_world == this) w.refresh(*c);
        }
    }
    // Colliders that became static above have their shapes now, not one sync later.
    w.createPendingStatics();
    // Whatever the pass itself moved counts as seen, as it always did.
    if (Transform::anyMoved()) w.takeMoves();
}

void PhysicsWorld::physicsStep(double dt) {
    Impl& w = *m_impl;
    sync(true);
    const float step = static_cast<float>(dt);

    // Bodies sent to a place (movePosition, a kinematic body moved by code) travel there.
    w.startMoves(step);
    // Box2D updates contacts at the start of a step, from the poses before it moves anything;
    // overlaps it leaves to us are found from the same poses.
    w.findKinematicOverlaps();
    w.world->Step(step, kVelocityIterations, kPositionIterations);
    ++m_stepCount;
    w.endMoves();

    // Bodies move their transforms (only those that moved).
    // Nothing moved since the sync: the moves written below are all in step already.
    const bool wasSynced = w.movesFollowed() && !Transform::anyMoved();
    for (Rigidbody2D* rb : w.bodies) {
        b2Body* body = rb->m_body;
        if (body->GetType() == b2_staticBody) continue;
        const b2Vec2& p = body->GetPosition();
        const float a = body->GetAngle();
        if (p.x == rb->m_pulledPosition.x && p.y == rb->m_pulledPosition.y && a == rb->m_pulledAngle) continue;
        Transform& t = rb->transform();
        const Vec3 old = t.position();
        t.setPosition({p.x, p.y, old.z});
        if (a != rb->m_pulledAngle) {
            const Quat q = t.rotation();
            if (std::fabs(q.x) < 1e-6f && std::fabs(q.y) < 1e-6f) t.setRotation(Quat::angleAxis(a * math::kRad2Deg, {0, 0, 1}));
            else t.setRotation(Quat::angleAxis((a - rb->m_pulledAngle) * math::kRad2Deg, {0, 0, 1}) * q);
        }
        rb->m_pulledPosition = {p.x, p.y};
        rb->m_pulledAngle = a;
        rb->m_syncedVersion = t.worldVersion();
        for (Collider2D* c : rb->m_colliders) c->m_syncedVersion = c->transform().worldVersion();
    }
    if (wasSynced) w.takeMoves();

    w.report();
}

// --- queries ----------------------------------------------------------------------------------------------

RaycastHit2D PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    syncTransforms();
    Impl& w = *m_impl;
    RaycastHit2D hit;
    const Vec2 dir = direction.normalized();
    if (!(distance >= 0) || dir.sqrLength() == 0 || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return hit;
    const float length = std::min(distance, kMaxCastLength);

    if (queriesStartInColliders) {
        const std::vector<Collider2D*> inside = w.collidersAt(origin, mask, queriesHitTriggers);
        if (!inside.empty()) {
            hit.collider = inside.front();
            hit.point = origin;
            hit.normal = -dir;
            return hit;
        }
    }
    if (length <= 0) return hit;

    struct Cast : b2RayCastCallback {
        LayerMask mask;
        bool triggers;
        Collider2D* best = nullptr;
        b2Vec2 point, normal;
        float fraction = 1;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
            Collider2D* c = colliderOf(f);
            if (!c || (!triggers && f->IsSensor()) || !mask.contains(c->gameObject().layer())) return -1;
            // Equal fractions: the earlier created collider wins, whatever order the tree reports in.
            if (best && frac == fraction && c->m_serial > best->m_serial) return frac;
            best = c;
            point = p;
            normal = n;
            fraction = frac;
            return frac;
        }
    } cast;
    cast.mask = mask;
    cast.triggers = queriesHitTriggers;
    const b2Vec2 p1 = toB2(origin);
    const b2Vec2 p2 = toB2(origin + dir * length);
    w.world->RayCast(&cast, p1, p2);
    if (!cast.best) return hit;
    hit.collider = cast.best;
    hit.point = fromB2(cast.point);
    hit.normal = fromB2(cast.normal);
    hit.fraction = cast.fraction;
    hit.distance = cast.fraction * length;
    return hit;
}

std::vector<Collider2D*> PhysicsWorld::overlapCircleAll(Vec2 center, float radius, LayerMask mask) {
    syncTransforms();
    std::vector<Collider2D*> out;
    b2CircleShape circle;
    b2AABB box;
    if (!probe(center, radius, circle, box)) return out;
    m_impl->query(box, mask, queriesHitTriggers, [&](b2Fixture* g, Collider2D& c) {
        if (circleTouches(circle, g)) out.push_back(&c);
    });
    Impl::sortBySerial(out);
    return out;
}

Collider2D* PhysicsWorld::overlapCircle(Vec2 center, float radius, LayerMask mask) {
    syncTransforms();
    b2CircleShape circle;
    b2AABB box;
    if (!probe(center, radius, circle, box)) return nullptr;
    // The earliest created of the colliders that touch: a candidate created after the best so far
    // cannot win, and skips its shape test. No list is made.
    Collider2D* best = nullptr;
    m_impl->query(box, mask, queriesHitTriggers, [&](b2Fixture* g, Collider2D& c) {
        if (best && c.m_serial >= best->m_serial) return;
        if (circleTouches(circle, g)) best = &c;
    });
    return best;
}

std::vector<Collider2D*> PhysicsWorld::overlapPointAll(Vec2 point, LayerMask mask) {
    syncTransforms();
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
    return m_impl->collidersAt(point, mask, queriesHitTriggers);
}

// --- taps -----------------------------------------------------------------------------------------------

void PhysicsWorld::pointerEvents() {
    const InputState& in = m_engine.input();
    if (!in.pointerDown()) return;
    const RenderSystem* view = m_engine.findModule<RenderSystem>();
    const Vec3 screen(in.pointerDownPosition(), 0);
    Vec3 worldPoint;
    if (screenToWorld) worldPoint = screenToWorld(screen);
    else if (view && view->mainCamera()) worldPoint = view->screenToWorld(screen);
    else return;
    const Vec2 world = worldPoint.xy();
    syncTransforms();
    // Triggers take taps whatever the query setting says.
    const std::vector<Collider2D*> under = m_impl->collidersAt(world, LayerMask::all(), true);
    // Only objects that listen take part: a collider whose behaviours have no tap hook lets the
    // tap through to what lies below it.
    auto listens = [this](Component* comp) {
        Behaviour* b = comp->asBehaviour();
        if (!b || !b->isActiveAndEnabled()) return false;
        const TypeInfo* type = b->typeInfo();
        return !type || (type->frameHooks & kHookTap) != 0;  // a class the registry does not know may have one
    };
    GameObject* top = nullptr;
    int topOrder = 0;
    for (Collider2D* c : under) {
        GameObject& g = c->gameObject();
        bool hasTapHook = false;
        for (const auto& comp : g.components())
            if (listens(comp.get())) {
                hasTapHook = true;
                break;
            }
        if (!hasTapHook) continue;
        const int order = (sortingOrderOf ? sortingOrderOf(g) : view ? RenderSystem::sortingOrderOf(g) : std::nullopt).value_or(0);
        if (!top || order > topOrder || (order == topOrder && g.creationIndex() > top->creationIndex())) {
            top = &g;
            topOrder = order;
        }
    }
    if (!top) return;
    Ref<GameObject> target(top);
    const auto& comps = top->components();
    // A hook may destroy the object (even load a scene at once): check it before each call.
    for (std::size_t i = 0; target && top->activeInHierarchy() && i < comps.size(); ++i) {
        if (!listens(comps[i].get())) continue;
        auto* b = static_cast<Behaviour*>(comps[i].get());
        Engine::dispatch(b, "onTap", [b] { b->onTap(); });
    }
}

// --- the debug overlay ------------------------------------------------------------------------------

void PhysicsWorld::debugLines(const std::function<void(Vec3, Vec3, Color)>& line) {
    const Color solid{0.3f, 1.0f, 0.3f, 1}, trigger{1.0f, 0.85f, 0.2f, 1};
    for (Collider2D* c : m_engine.findObjectsOfType<Collider2D>()) {
        if (!c->isActiveAndEnabled()) continue;
        Vec2 corners[4], centre;
        float radius = 0;
        bool circle = false;
        if (!c->worldOutline(corners, centre, radius, circle)) continue;
        const Color col = c->isTrigger() ? trigger : solid;
        if (circle) {
            constexpr int kSegments = 24;
            for (int i = 0; i < kSegments; ++i) {
                const float a0 = 2 * math::kPi * i / kSegments, a1 = 2 * math::kPi * (i + 1) / kSegments;
                line(Vec3(centre + Vec2{std::cos(a0), std::sin(a0)} * radius, 0),
                     Vec3(centre + Vec2{std::cos(a1), std::sin(a1)} * radius, 0), col);
            }
        } else {
            for (int i = 0; i < 4; ++i) line(Vec3(corners[i], 0), Vec3(corners[(i + 1) % 4], 0), col);
        }
    }
}


} // namespace tumblet
