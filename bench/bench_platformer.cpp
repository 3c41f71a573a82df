// The scene "platformer": one whole frame while the hero walks (hooks, foot rays, physics, the
// animation controller, the camera follow, and drawing the level, the hero and the touch controls
// through SDL's software renderer on the dummy video driver), against the same frame without
// drawing and against raw SDL clearing and presenting the same renderer;
// and the scene's load through its first frame.
//
// Runs on SDL's dummy video driver unless SDL_VIDEODRIVER says otherwise.

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlDrawBackend.h"
#include "game/platformer/hero/PlayerContorl.h"
#include "game/platformer/hero/PlayerJibenManager.h"
#include "game/platformer/monsters/FeixingGuaiwu.h"
#include "game/platformer/monsters/XueTiaoKongzhi.h"

#include <SDL.h>
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace tumblet;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kFrame = 1.0 / 60.0;
/// The hero turns round every this many frames, so that it walks for as long as the benchmark runs.
constexpr int kTurnFrames = 240;

void pressKey(Engine& engine, Key key, bool down) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = key;
    e.down = down;
    engine.input().push(e);
}

/// The scene loaded and settled, the hero walking right.
std::unique_ptr<Engine> walkingHero(bool drawn) {
    auto engine = std::make_unique<Engine>();
    engine->random().seed(1);
    if (drawn) {
        engine->setHeadless(false);
        engine->setScreenSize({kWidth, kHeight});
        engine->module<RenderSystem>().setBackend(std::make_unique<SdlDrawBackend>(bench::dummyWindow(kWidth, kHeight).renderer));
    }
    engine->loadSceneNow("platformer");
    for (int i = 0; i < 10; ++i) engine->frame(kFrame);
    pressKey(*engine, Key::D, true);
    for (int i = 0; i < 30; ++i) engine->frame(kFrame);
    return engine;
}

/// One frame, turning the hero round every kTurnFrames frames.
void walkFrame(Engine& engine, int& frame, bool& right) {
    if (++frame % kTurnFrames == 0) {
        pressKey(engine, right ? Key::D : Key::A, false);
        right = !right;
        pressKey(engine, right ? Key::D : Key::A, true);
    }
    engine.frame(kFrame);
}

void BM_PlatformerFrame(benchmark::State& state) {
    bench::BenchFolder folder("tumblet-bench-platformer");
    SDL_Renderer* r = bench::dummyWindow(kWidth, kHeight).renderer;
    auto engine = walkingHero(true);
    int frame = 0;
    bool right = true;
    for (auto _ : state) {
        walkFrame(*engine, frame, right);
        SDL_RenderFlush(r);
        SDL_RenderPresent(r);
    }
    state.counters["heroX"] = PlayerContorl::instance->transform().position().x;
}
BENCHMARK(BM_PlatformerFrame)->Unit(benchmark::kMicrosecond);

/// The same frame with 50 more flying monsters around the hero, all chasing it and animating, each
/// with its health bar. The hero cannot die meanwhile (its health is out of their reach).
void BM_PlatformerFrame50Monsters(benchmark::State& state) {
    bench::BenchFolder folder("tumblet-bench-platformer");
    SDL_Renderer* r = bench::dummyWindow(kWidth, kHeight).renderer;
    auto engine = walkingHero(true);
    engine->find("Hurt")->getComponent<PlayerJibenManager>()->xueliang = 1e30f;
    const Template bat = Template::named("platformer/Bat");
    Transform& bars = engine->find("Bars")->transform();
    const Vec3 hero = PlayerContorl::instance->transform().position();
    for (int i = 0; i < 50; ++i) {
        const float x = hero.x - 6 + static_cast<float>(i % 10) * 1.3f;
        const float y = 1 + static_cast<float>(i / 10) * 0.8f;
        GameObject& m = engine->instantiate(bat, Vec3{x, y, 0});
        m.getComponent<XueTiaoKongzhi>()->canvas = Ref<Transform>(&bars);
        m.getComponent<FeixingGuaiwu>()->isZuizhong = true;
    }
    int frame = 0;
    bool right = true;
    for (auto _ : state) {
        walkFrame(*engine, frame, right);
        SDL_RenderFlush(r);
        SDL_RenderPresent(r);
    }
    int chasing = 0;
    for (auto* m : engine->findObjectsOfType<FeixingGuaiwu>()) chasing += m->isZuizhong ? 1 : 0;
    state.counters["chasing"] = chasing;
    state.counters["heroX"] = PlayerContorl::instance->transform().position().x;
}
BENCHMARK(BM_PlatformerFrame50Monsters)->Unit(benchmark::kMicrosecond);

void BM_PlatformerFrameHeadless(benchmark::State& state) {
    bench::BenchFolder folder("tumblet-bench-platformer");
    auto engine = walkingHero(false);
    int frame = 0;
    bool right = true;
    for (auto _ : state) walkFrame(*engine, frame, right);
}
BENCHMARK(BM_PlatformerFrameHeadless)->Unit(benchmark::kMicrosecond);

/// Raw SDL: clear the screen and present it. The floor of any drawn frame on this renderer.
void BM_RawSdlClearPresent(benchmark::State& state) {
    SDL_Renderer* r = bench::dummyWindow(kWidth, kHeight).renderer;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 121, 180, 234, 255);
        SDL_RenderClear(r);
        SDL_RenderFlush(r);
        SDL_RenderPresent(r);
    }
}
BENCHMARK(BM_RawSdlClearPresent)->Unit(benchmark::kMicrosecond);

void BM_LoadPlatformer(benchmark::State& state) {
    bench::BenchFolder folder("tumblet-bench-platformer");
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        engine->random().seed(1);
        state.ResumeTiming();
        engine->loadSceneNow("platformer");
        engine->frame(kFrame);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadPlatformer)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
