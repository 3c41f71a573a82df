// The densest box-drop level: one headless frame while the ball falls through 1000 boxes (hooks,
// physics, triggers, bursts, fragments, saves), against raw Box2D stepping the same bodies through
// the same physics steps; and the level's load through its first frame.
//
// The raw baseline is recorded from a real run: the Box2D world of the level at the release is
// copied body by body, and every body and shape that the run adds (fragments) or removes (struck
// boxes, expired fragments) is added or removed in the copy after the same frame. The copy steps
// with an empty contact listener; the layers that never touch become Box2D filter bits.

#include "engine/assets/Assets.h"
#include "engine/assets/DataFiles.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/boxdrop/BoxPlayer.h"
#include "game/boxdrop/PlayerMoveManager.h"
#include "game/foundation/PlayerDataManager.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace tumblet;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFrames = 120;

/// Loads the level and lets the ball settle on the bar, then lets it go (as the release does).
std::unique_ptr<Engine> levelAtRelease() {
    auto engine = std::make_unique<Engine>();
    engine->random().seed(1);
    engine->loadSceneNow("1000");
    for (int i = 0; i < 30; ++i) engine->frame(kFrame);
    PlayerMoveManager& mover = *PlayerMoveManager::instance;
    mover.hideBox->setActive(true);
    mover.showBox->setActive(false);
    mover.zuduan->setActive(false);
    BoxPlayer::instance->isGameOver = false;
    return engine;
}

void BM_Level1000Frame(benchmark::State& state) {
    bench::BenchFolder folder("tumblet-bench-boxdrop");
    int strikes = 0;
    double quality = 0, flushWait = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = levelAtRelease();
        quality = Physics2D::world().box2d().GetTreeQuality();
        PlayerDataManager::Instance().Data().fenshu = 0;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        for (int i = 0; i < kFrames; ++i) engine->frame(kFrame);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / kFrames);
        state.PauseTiming();
        strikes += PlayerDataManager::Instance().Data().fenshu;
        // The saves of the strikes are written by the writer thread while the frames run; what
        // is still pending is waited for here, so that no iteration leaves work to the next.
        const auto f0 = Clock::now();
        DataFiles::flush();
        flushWait += std::chrono::duration<double, std::micro>(Clock::now() - f0).count();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["strikes"] = benchmark::Counter(strikes, benchmark::Counter::kAvgIterations);
    // Microseconds spent after the 120 frames waiting for the last saves to reach the disk.
    state.counters["flushWaitUs"] = benchmark::Counter(flushWait, benchmark::Counter::kAvgIterations);
    // Box2D's broad-phase tree of the level's world at the release (sum of node perimeters over the
    // root's: lower is better), to compare with the copy's.
    state.counters["treeQuality"] = quality;
}
// Each iteration loads the level anew (untimed), so the iteration count is fixed.
BENCHMARK(BM_Level1000Frame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40)->Repetitions(3);

// --- the raw baseline ---------------------------------------------------------------------------------

/// Everything needed to make one Box2D body (or add shapes to one) again.
struct FixtureCopy {
    std::uint64_t key;  // creation index of the collider's object
    b2PolygonShape polygon;
    b2CircleShape circle;
    bool isCircle = false;
    float density, friction, restitution;
    bool sensor;
    b2Filter filter;
};
struct BodyCopy {
    std::uint64_t key;  // the first collider's object (static holders: 0, one per holder)
    b2BodyDef def;
    std::vector<FixtureCopy> fixtures;
};
/// What changes in the world after one frame.
struct FrameScript {
    int steps = 0;
    std::vector<BodyCopy> newBodies;
    std::vector<std::uint64_t> goneBodies;
    std::vector<std::pair<std::size_t, FixtureCopy>> newStaticShapes;  // holder index, shape
    std::vector<std::uint64_t> goneStaticShapes;
};
struct Recording {
    std::vector<BodyCopy> start;
    std::vector<FrameScript> frames;
};

Collider2D* colliderOf(const b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}
std::uint64_t keyOf(const b2Fixture* f) {
    Collider2D* c = colliderOf(f);
    return c ? c->gameObject().creationIndex() : 0;
}

/// The level's layers as Box2D filter bits: the same pairs pass through each other.
b2Filter filterFor(int layer) {
    static const int used[] = {0, 8, 9, 10, 12};
    b2Filter f;
    f.categoryBits = 0x8000;
    for (std::size_t i = 0; i < std::size(used); ++i)
        if (used[i] == layer) f.categoryBits = static_cast<uint16>(1u << i);
    f.maskBits = 0xFFFF;
    for (std::size_t i = 0; i < std::size(used); ++i)
        if (Physics2D::getIgnoreLayerCollision(layer, used[i])) f.maskBits &= static_cast<uint16>(~(1u << i));
    return f;
}

FixtureCopy copyOf(const b2Fixture* f) {
    FixtureCopy c;
    c.key = keyOf(f);
    if (f->GetType() == b2Shape::e_circle) {
        c.isCircle = true;
        c.circle = *static_cast<const b2CircleShape*>(f->GetShape());
    } else {
        c.polygon = *static_cast<const b2PolygonShape*>(f->GetShape());
    }
    c.density = f->GetDensity();
    c.friction = f->GetFriction();
    c.restitution = f->GetRestitution();
    c.sensor = f->IsSensor();
    Collider2D* col = colliderOf(f);
    c.filter = filterFor(col ? col->gameObject().layer() : 0);
    return c;
}

BodyCopy copyOf(const b2Body* b) {
    BodyCopy c;
    c.def.type = b->GetType();
    c.def.position = b->GetPosition();
    c.def.angle = b->GetAngle();
    c.def.linearVelocity = b->GetLinearVelocity();
    c.def.angularVelocity = b->GetAngularVelocity();
    c.def.linearDamping = b->GetLinearDamping();
    c.def.angularDamping = b->GetAngularDamping();
    c.def.gravityScale = b->GetGravityScale();
    c.def.fixedRotation = b->IsFixedRotation();
    c.def.bullet = b->IsBullet();
    c.def.awake = b->IsAwake();
    c.def.enabled = b->IsEnabled();
    c.key = 0;
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        c.fixtures.push_back(copyOf(f));
        if (b->GetType() != b2_staticBody && !c.key) c.key = c.fixtures.back().key;
    }
    return c;
}

/// Runs the level's first 120 frames after the release once and writes down what the world did.
Recording record() {
    Recording r;
    auto engine = levelAtRelease();
    PhysicsWorld& physics = Physics2D::world();
    auto snapshot = [&](std::map<std::uint64_t, const b2Body*>& bodies, std::map<std::uint64_t, std::size_t>& statics,
                        std::vector<const b2Body*>& holders) {
        bodies.clear();
        statics.clear();
        holders.clear();
        for (const b2Body* b = physics.box2d().GetBodyList(); b; b = b->GetNext()) {
            if (b->GetType() == b2_staticBody) {
                holders.push_back(b);
                for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) statics[keyOf(f)] = holders.size() - 1;
            } else if (b->GetFixtureList()) {
                bodies[keyOf(b->GetFixtureList())] = b;
            }
        }
    };
    std::map<std::uint64_t, const b2Body*> bodies, nowBodies;
    std::map<std::uint64_t, std::size_t> statics, nowStatics;
    std::vector<const b2Body*> holders, nowHolders;
    physics.syncTransforms();
    snapshot(bodies, statics, holders);
    // Static holders first, in order, so that holder indices match.
    for (const b2Body* h : holders) r.start.push_back(copyOf(h));
    for (const auto& [key, b] : bodies) r.start.push_back(copyOf(b));
    std::uint64_t steps = physics.stepCount();
    for (int i = 0; i < kFrames; ++i) {
        engine->frame(kFrame);
        FrameScript s;
        s.steps = static_cast<int>(physics.stepCount() - steps);
        steps = physics.stepCount();
        snapshot(nowBodies, nowStatics, nowHolders);
        for (const auto& [key, b] : nowBodies)
            if (!bodies.count(key)) s.newBodies.push_back(copyOf(b));
        for (const auto& [key, b] : bodies)
            if (!nowBodies.count(key)) s.goneBodies.push_back(key);
        for (const auto& [key, holder] : statics)
            if (!nowStatics.count(key)) s.goneStaticShapes.push_back(key);
        for (const auto& [key, holder] : nowStatics)
            if (!statics.count(key))
                for (const b2Fixture* f = nowHolders[holder]->GetFixtureList(); f; f = f->GetNext())
                    if (keyOf(f) == key) s.newStaticShapes.push_back({holder, copyOf(f)});
        std::swap(bodies, nowBodies);
        std::swap(statics, nowStatics);
        std::swap(holders, nowHolders);
        r.frames.push_back(std::move(s));
    }
    return r;
}

class NoWork : public b2ContactListener {
    void BeginContact(b2Contact*) override {}
    void EndContact(b2Contact*) override {}
};

/// The recording played on a world of its own.
class RawLevel {
public:
    explicit RawLevel(const Recording& r) : m_world(b2Vec2(0, -9.81f)) {
        m_world.SetContactListener(&m_listener);
        for (const BodyCopy& b : r.start) add(b);
    }
    void frame(const FrameScript& s) {
        for (int i = 0; i < s.steps; ++i) m_world.Step(0.02f, 8, 3);
        for (std::uint64_t key : s.goneBodies) {
            auto it = m_bodies.find(key);
            m_world.DestroyBody(it->second);
            m_bodies.erase(it);
        }
        for (std::uint64_t key : s.goneStaticShapes) {
            auto it = m_staticShapes.find(key);
            it->second->GetBody()->DestroyFixture(it->second);
            m_staticShapes.erase(it);
        }
        for (const auto& [holder, f] : s.newStaticShapes) m_staticShapes[f.key] = make(m_holders[holder], f);
        for (const BodyCopy& b : s.newBodies) add(b);
    }
    int bodyCount() const { return m_world.GetBodyCount(); }
    int contactCount() const { return m_world.GetContactCount(); }
    int proxyCount() const { return m_world.GetProxyCount(); }
    float treeQuality() const { return m_world.GetTreeQuality(); }

private:
    void add(const BodyCopy& b) {
        b2Body* body = m_world.CreateBody(&b.def);
        for (const FixtureCopy& f : b.fixtures) {
            b2Fixture* fx = make(body, f);
            if (b.def.type == b2_staticBody) m_staticShapes[f.key] = fx;
        }
        if (b.def.type == b2_staticBody) m_holders.push_back(body);
        else m_bodies[b.key] = body;
    }
    static b2Fixture* make(b2Body* body, const FixtureCopy& f) {
        b2FixtureDef d;
        d.shape = f.isCircle ? static_cast<const b2Shape*>(&f.circle) : &f.polygon;
        d.density = f.density;
        d.friction = f.friction;
        d.restitution = f.restitution;
        d.isSensor = f.sensor;
        d.filter = f.filter;
        return body->CreateFixture(&d);
    }
    NoWork m_listener;
    b2World m_world;
    std::vector<b2Body*> m_holders;
    std::map<std::uint64_t, b2Body*> m_bodies;
    std::map<std::uint64_t, b2Fixture*> m_staticShapes;
};

void BM_RawBox2DLevel1000(benchmark::State& state) {
    bench::BenchFolder folder("tumblet-bench-boxdrop");
    const Recording rec = record();
    int steps = 0;
    for (const auto& f : rec.frames) steps += f.steps;
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<RawLevel>(rec);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        for (const FrameScript& f : rec.frames) raw->frame(f);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / kFrames);
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
    // What the copy holds, for comparing it with the level's own world (untimed).
    RawLevel check(rec);
    double bodies = 0, contacts = 0, proxies = 0;
    state.counters["treeQuality"] = check.treeQuality();
    for (const FrameScript& f : rec.frames) {
        check.frame(f);
        bodies += check.bodyCount();
        contacts += check.contactCount();
        proxies += check.proxyCount();
    }
    state.counters["steps"] = steps;
    state.counters["bodies"] = bodies / kFrames;
    state.counters["contacts"] = contacts / kFrames;
    state.counters["proxies"] = proxies / kFrames;
}
BENCHMARK(BM_RawBox2DLevel1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40)->Repetitions(3);

// --- loading -------------------------------------------------------------------------------------------

void BM_LoadLevel1000(benchmark::State& state) {
    bench::BenchFolder folder("tumblet-bench-boxdrop");
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        engine->random().seed(1);
        state.ResumeTiming();
        engine->loadSceneNow("1000");
        engine->frame(kFrame);  // the field's spawn
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevel1000)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
