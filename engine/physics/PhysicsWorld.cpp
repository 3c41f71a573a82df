// The module itself: its lifetime, the scene's physics settings, a new Box2D world per scene and the
// step. The rest of the work is in one file per concern (PhysicsWorldImpl.h lists them).

#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace tumblet {

using namespace detail;

namespace {

/// Makes Box2D filter every existing contact again, and look for new pairs, at the next step.
void refilterAll(b2World& world, b2Body* anyBody) {
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
    // Refilter queues the proxies but leaves the pair search to the end of the next step; placing
    // a body (where it is) makes the world search at the start of the step instead.
    if (anyBody) anyBody->SetTransform(anyBody->GetPosition(), anyBody->GetAngle());
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : m_engine(engine), m_impl(std::make_unique<Impl>(*this)) {
    m_impl->makeWorld();
    readSettings();
}

PhysicsWorld::~PhysicsWorld() {
    // The engine destroys every object before its modules, and each component leaves the world
    // when it is disabled or destroyed: nothing is registered any more.
    if (s_last == this) s_last = nullptr;
}

PhysicsWorld& PhysicsWorld::find(Engine& engine) {
    s_last = &engine.module<PhysicsWorld>();
    return *s_last;
}

b2World& PhysicsWorld::box2d() {
    m_impl->createPendingStatics();
    return *m_impl->world;
}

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

// --- the step -------------------------------------------------------------------------------------------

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
    w.pullBodies();

    w.report();
}

}  // namespace tumblet
