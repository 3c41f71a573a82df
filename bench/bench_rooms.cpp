// The room generator's cost: the placement walk through the engine against Box2D used by hand,
// and the whole generation of a map.
//
//   BM_RawOverlaps1000   the floor: Box2D alone, one static body, the walk's 1000 room shapes
//                        (5.6 x 5.6 sensors) added in the walk's order, and its circle queries
//                        (radius 0.2) between them, each stopping at the first shape it meets.
//   BM_RoomWalk1000      the same walk through the engine: RoomManager::setPianyi moving its spawn
//                        point and asking Physics2D::overlapCircleAny (also stopping at the first
//                        collider it meets), and a room collider (an object on the room layer
//                        with a trigger box) made at each placed cell. No
//                        templates are copied. Target: at most 1.3 times the floor.
//   BM_RawOverlaps/N, BM_RoomWalk/N   the same two at 100 and 5000 rooms: how the walk grows.
//   BM_Rooms1000         the whole generation of a 1000-room map from the shipped templates on
//                        the generator's first frame: the walk, 1000 room copies, the finishing
//                        pass (neighbour tests, labels, 1000 wall pieces, the end room).
//   BM_Rooms/N           the same for 100, 1000 and 5000 rooms: how it grows.
//
// Both walks replay the same random draws (seed kSeed), so they cross the same cells; the set-up
// checks that the engine's walk placed its rooms where the replay says. Each iteration starts
// from a fresh world, made untimed.

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "game/rooms/RoomManager.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace tumblet;

constexpr std::uint32_t kSeed = 20261224;
constexpr int kRoomLayer = 13;
constexpr float kStep = 6;
constexpr float kRoomHalf = 2.8f;

/// One event of a walk: a room placed at a point, or a query at a point.
struct WalkEvent {
    bool room;
    Vec2 at;
};

/// The walk of `count` rooms with the engine's random source at `seed`, replayed on a set of
/// cells: the same draws, the same cells, in the same order.
std::vector<WalkEvent> replayWalk(int count, std::uint32_t seed) {
    RandomSource random(seed);
    std::set<std::pair<int, int>> taken;
    std::vector<WalkEvent> out;
    int x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        taken.insert({x, y});
        out.push_back({true, {x * kStep, y * kStep}});
        for (;;) {
            switch (random.range(0, 4)) {
            case 0: ++y; break;
            case 1: --y; break;
            case 2: --x; break;
            default: ++x; break;
            }
            out.push_back({false, {x * kStep, y * kStep}});
            if (!taken.count({x, y})) break;
        }
    }
    return out;
}

// --- Box2D by hand -------------------------------------------------------------------------------

struct FirstOverlap : b2QueryCallback {
    b2CircleShape circle;
    bool found = false;
    bool ReportFixture(b2Fixture* f) override {
        b2Transform identity;
        identity.SetIdentity();
        if (b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform())) {
            found = true;
            return false;
        }
        return true;
    }
};

void rawOverlaps(benchmark::State& state, int count) {
    const std::vector<WalkEvent> walk = replayWalk(count, kSeed);
    std::int64_t free = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<b2World>(b2Vec2(0, 0));
        b2BodyDef def;
        b2Body* body = world->CreateBody(&def);
        state.ResumeTiming();
        for (const WalkEvent& e : walk) {
            if (e.room) {
                b2PolygonShape box;
                box.SetAsBox(kRoomHalf, kRoomHalf, b2Vec2(e.at.x, e.at.y), 0);
                b2FixtureDef fd;
                fd.shape = &box;
                fd.isSensor = true;
                body->CreateFixture(&fd);
            } else {
                FirstOverlap q;
                q.circle.m_p.Set(e.at.x, e.at.y);
                q.circle.m_radius = RoomManager::kProbeRadius;
                b2AABB aabb;
                aabb.lowerBound.Set(e.at.x - q.circle.m_radius, e.at.y - q.circle.m_radius);
                aabb.upperBound.Set(e.at.x + q.circle.m_radius, e.at.y + q.circle.m_radius);
                world->QueryAABB(&q, aabb);
                if (!q.found) ++free;
            }
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["queries"] = static_cast<double>(walk.size()) - count;
    state.counters["free"] = static_cast<double>(free) / static_cast<double>(state.iterations());
}

// --- through the engine ---------------------------------------------------------------------------

/// A fresh engine holding a generator that does not run by itself (the benchmark drives it).
struct EngineWalk {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    RoomManager* manager = nullptr;

    explicit EngineWalk(int count) {
        engine->random().seed(kSeed);
        GameObject& spawn = engine->createObject("SpawnPoint");
        GameObject& g = engine->createObject("Generator");
        manager = &g.addComponent<RoomManager>();
        manager->setEnabled(false);
        manager->count = count;
        manager->pianyiX = kStep;
        manager->pianyiY = kStep;
        manager->roomLayer = LayerMask::only(kRoomLayer);
        manager->shengchengdian = Ref<Transform>(spawn.transform());
    }

    /// A room collider at the spawn point, then the walk to the next free cell, `count` times.
    void run() {
        Engine& e = *engine;
        for (int i = 0; i < manager->count; ++i) {
            GameObject& room = e.createObject("Room");
            room.setActive(false);
            room.setLayer(kRoomLayer);
            room.transform().setPosition(manager->shengchengdian->position());
            BoxCollider2D& box = room.addComponent<BoxCollider2D>();
            box.setSize({2 * kRoomHalf, 2 * kRoomHalf});
            box.setIsTrigger(true);
            room.setActive(true);
            manager->setPianyi();
        }
    }
};

void roomWalk(benchmark::State& state, int count) {
    Log::setEcho(false);
    {
        // The engine's walk crosses the replayed cells: it ends where the replay ends.
        const std::vector<WalkEvent> walk = replayWalk(count, kSeed);
        EngineWalk check(count);
        check.run();
        const Vec3 end = check.manager->shengchengdian->position();
        if (end.x != walk.back().at.x || end.y != walk.back().at.y) {
            std::fprintf(stderr, "bench_rooms: the engine's walk and its replay differ\n");
            std::abort();
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto walk = std::make_unique<EngineWalk>(count);
        state.ResumeTiming();
        walk->run();
        state.PauseTiming();
        walk.reset();
        state.ResumeTiming();
    }
}

void BM_RawOverlaps1000(benchmark::State& state) { rawOverlaps(state, 1000); }
void BM_RawOverlaps(benchmark::State& state) { rawOverlaps(state, static_cast<int>(state.range(0))); }
void BM_RoomWalk1000(benchmark::State& state) { roomWalk(state, 1000); }
void BM_RoomWalk(benchmark::State& state) { roomWalk(state, static_cast<int>(state.range(0))); }

/// The whole generation of `count` rooms on the generator's first frame, from the shipped
/// templates (loaded once, before timing).
void generate(benchmark::State& state, int count) {
    Log::setEcho(false);
    std::int64_t walls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        engine->random().seed(kSeed);
        GameObject& spawn = engine->createObject("SpawnPoint");
        RoomManager& m = engine->createObject("Generator").addComponent<RoomManager>();
        m.fangjian = Template::named("rooms/Room");
        m.count = count;
        m.kaishi = Color{0.35f, 0.76f, 0.49f, 1};
        m.jieshu = Color{0.95f, 0.76f, 0.31f, 1};
        m.pianyiX = kStep;
        m.pianyiY = kStep;
        m.roomLayer = LayerMask::only(kRoomLayer);
        m.shengchengdian = Ref<Transform>(spawn.transform());
        for (const auto& e : Suoyouqiang::kFields) m.suoyouqiang.*(e.field) = Template::named(std::string("rooms/") + e.name);
        state.ResumeTiming();
        engine->frame(1.0 / 60);  // the generator's first frame
        state.PauseTiming();
        if (m.roomList.count() != count || !Log::lines().empty()) {
            std::fprintf(stderr, "bench_rooms: the generation went wrong\n");
            std::abort();
        }
        walls += static_cast<std::int64_t>(engine->roots().size()) - count - 2;
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["walls"] = static_cast<double>(walls) / static_cast<double>(state.iterations());
    state.counters["perRoom"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Rooms1000(benchmark::State& state) { generate(state, 1000); }
void BM_Rooms(benchmark::State& state) { generate(state, static_cast<int>(state.range(0))); }

}  // namespace

BENCHMARK(BM_RawOverlaps1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomWalk1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawOverlaps)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomWalk)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rooms1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rooms)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // The heap keeps the memory it was given (no trimming, no mappings of their own for large
    // blocks). Otherwise the floor, whose Box2D world is freed whole after each iteration, takes
    // its pages from the system again in every timed walk (about a hundred page faults each), while
    // the engine's walk, whose untimed set-up leaves the heap grown, takes none: the floor paid for
    // the system's memory and the walk did not.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
