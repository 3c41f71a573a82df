// The cost of physics through the engine against Box2D used by hand, on the box-drop game's load:
// 1000 static trigger boxes, one falling ball and 128 small fragments piling up in a bin,
// stepped at 0.02 s.
//
//   BM_RawBox2DStep             Box2D alone, arranged as the engine does it (32 trigger boxes to a
//                               static body), a listener counting enters per box.
//   BM_RawBox2DStaticLayout/N   the same with N trigger boxes to a static body (1, 32, 1000), and
//   BM_RawBox2DBallOnly/N       without the fragments: why the engine groups static colliders.
//   BM_EnginePhysicsStep        the same scene as engine objects: whole engine frames (one physics
//                               step each) with transform sync and contact hooks on a behaviour of
//                               every trigger box.
//
// Each iteration builds a fresh scene untimed and times kSteps steps; "step" reports the time of one.

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <vector>

namespace {

using namespace tumblet;

constexpr int kColumns = 40, kRows = 25;  // 1000 trigger boxes, one unit apart
constexpr float kBoxSize = 0.8f;
constexpr int kFragments = 128;  // 8 across, 16 high
constexpr float kFragmentSize = 0.2f;
constexpr float kBallRadius = 0.3f;
constexpr int kSteps = 100;
constexpr float kStep = 0.02f;

Vec2 boxPosition(int i) { return {-20.0f + static_cast<float>(i % kColumns) + 0.5f, 0.5f + static_cast<float>(i / kColumns)}; }
Vec2 fragmentPosition(int i) { return {-1.2f + 0.3f * static_cast<float>(i % 8), 1.0f + 0.3f * static_cast<float>(i / 8)}; }
constexpr Vec2 kBallStart{0.3f, 26.0f};
// The bin: a floor under the lowest row of boxes and two walls around the fragments.
struct Slab {
    Vec2 center, size;
};
constexpr Slab kBin[] = {{{0, -0.25f}, {8, 0.5f}}, {{-2, 2}, {0.2f, 4}}, {{2, 2}, {0.2f, 4}}};

// --- Box2D by hand --------------------------------------------------------------------------------

struct CountingListener : b2ContactListener {
    void BeginContact(b2Contact* c) override {
        for (b2Fixture* f : {c->GetFixtureA(), c->GetFixtureB()})
            if (f->IsSensor()) ++*reinterpret_cast<int*>(f->GetUserData().pointer);
    }
};

struct RawScene {
    std::unique_ptr<b2World> world;
    CountingListener listener;
    std::vector<int> enters = std::vector<int>(kColumns * kRows, 0);

    /// `boxesPerBody` trigger boxes share one static body (1: a body each).
    RawScene(int boxesPerBody, int fragments) {
        world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
        world->SetContactListener(&listener);
        b2BodyDef staticDef;
        b2Body* shared = world->CreateBody(&staticDef);
        b2Body* holder = nullptr;
        for (int i = 0; i < kColumns * kRows; ++i) {
            const Vec2 p = boxPosition(i);
            b2PolygonShape shape;
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.isSensor = true;
            fd.userData.pointer = reinterpret_cast<uintptr_t>(&enters[static_cast<std::size_t>(i)]);
            if (boxesPerBody == 1) {
                staticDef.position.Set(p.x, p.y);
                shape.SetAsBox(kBoxSize / 2, kBoxSize / 2);
                world->CreateBody(&staticDef)->CreateFixture(&fd);
            } else {
                if (i % boxesPerBody == 0) holder = i == 0 ? shared : world->CreateBody(&staticDef);
                shape.SetAsBox(kBoxSize / 2, kBoxSize / 2, b2Vec2(p.x, p.y), 0);
                holder->CreateFixture(&fd);
            }
        }
        // Solid shapes with the engine's default material (friction 0.4) and density 1.
        b2FixtureDef solid;
        solid.friction = 0.4f;
        solid.density = 1;
        for (const Slab& s : kBin) {
            b2PolygonShape shape;
            shape.SetAsBox(s.size.x / 2, s.size.y / 2, b2Vec2(s.center.x, s.center.y), 0);
            solid.shape = &shape;
            shared->CreateFixture(&solid);
        }
        b2BodyDef dyn;
        dyn.type = b2_dynamicBody;
        dyn.position.Set(kBallStart.x, kBallStart.y);
        b2CircleShape ball;
        ball.m_radius = kBallRadius;
        solid.shape = &ball;
        world->CreateBody(&dyn)->CreateFixture(&solid);
        for (int i = 0; i < fragments; ++i) {
            const Vec2 p = fragmentPosition(i);
            dyn.position.Set(p.x, p.y);
            b2PolygonShape shape;
            shape.SetAsBox(kFragmentSize / 2, kFragmentSize / 2);
            solid.shape = &shape;
            world->CreateBody(&dyn)->CreateFixture(&solid);
        }
    }
};

void rawBench(benchmark::State& state, int boxesPerBody, int fragments) {
    long long enters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<RawScene>(boxesPerBody, fragments);
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) scene->world->Step(kStep, 8, 3);
        state.PauseTiming();
        for (int n : scene->enters) enters += n;
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["enters"] = static_cast<double>(enters) / static_cast<double>(state.iterations());
}

// The engine's arrangement: 32 static colliders to a static body.
void BM_RawBox2DStep(benchmark::State& state) { rawBench(state, 32, kFragments); }
// Other arrangements of the trigger boxes (arg: boxes per static body), with and without fragments.
void BM_RawBox2DStaticLayout(benchmark::State& state) { rawBench(state, static_cast<int>(state.range(0)), kFragments); }
void BM_RawBox2DBallOnly(benchmark::State& state) { rawBench(state, static_cast<int>(state.range(0)), 0); }

// --- through the engine -------------------------------------------------------------------------

/// The trigger box's behaviour: counts what enters it.
class EnterCounter : public Behaviour {
public:
    int enters = 0;
    void onTriggerEnter(Collider2D&) override { ++enters; }
};

struct EngineScene {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<EnterCounter*> counters;

    EngineScene() {
        Engine& e = *engine;
        for (int i = 0; i < kColumns * kRows; ++i) {
            GameObject& g = e.createObject("Box");
            g.transform().setPosition(Vec3(boxPosition(i)));
            auto& c = g.addComponent<BoxCollider2D>();
            c.setSize({kBoxSize, kBoxSize});
            c.setIsTrigger(true);
            counters.push_back(&g.addComponent<EnterCounter>());
        }
        for (const Slab& s : kBin) {
            GameObject& g = e.createObject("Bin");
            g.transform().setPosition(Vec3(s.center));
            g.addComponent<BoxCollider2D>().setSize(s.size);
        }
        GameObject& ball = e.createObject("Ball");
        ball.transform().setPosition(Vec3(kBallStart));
        // Masses as density 1 gives them in the hand-made world.
        ball.addComponent<Rigidbody2D>().setMass(b2_pi * kBallRadius * kBallRadius);
        ball.addComponent<CircleCollider2D>().setRadius(kBallRadius);
        for (int i = 0; i < kFragments; ++i) {
            GameObject& g = e.createObject("Fragment");
            g.transform().setPosition(Vec3(fragmentPosition(i)));
            g.addComponent<Rigidbody2D>().setMass(kFragmentSize * kFragmentSize);
            g.addComponent<BoxCollider2D>().setSize({kFragmentSize, kFragmentSize});
        }
        e.frame(0);  // first-frame hooks, no step
    }
};

void BM_EnginePhysicsStep(benchmark::State& state) {
    Log::setEcho(false);
    long long enters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<EngineScene>();
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) scene->engine->frame(kStep);
        state.PauseTiming();
        for (EnterCounter* c : scene->counters) enters += c->enters;
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["enters"] = static_cast<double>(enters) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_RawBox2DStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBox2DStaticLayout)->Arg(1)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBox2DBallOnly)->Arg(1)->Arg(32)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePhysicsStep)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
