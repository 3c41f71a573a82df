// Animation controllers against the floor of the same state machines written out by hand.
//
// Both run 1000 characters with three states (idle, walk, attack): idle walks as soon as the int
// "speed" is above 0, walk attacks after two passes of its looping clip, attack returns to idle at
// its end. Every clip keys the object's local position (two keys, blended) and its child's sprite
// (two keys), and calls one method at a time inside the clip. Each character runs at its own speed,
// so that switches and events spread over the frames. One iteration is one frame of 1/60 s.
//
// BM_Animators1000 against BM_HandAnimators1000: whole engine frames, the game code setting
// "speed" in a per-frame hook (controllers), or running its switch there (by hand).
// BM_AnimateStep1000 against BM_HandAnimateStep1000: the animation work alone (frame step 8
// against a plain loop over the switches), the harder comparison, kept in view.

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/SpriteRenderer.h"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace tumblet;

constexpr int kCount = 1000;
constexpr double kFrame = 1.0 / 60.0;

/// The behaviour the clips' events call.
class Stepper : public Behaviour {
    TUMBLET_COMPONENT(Stepper)
    int steps = 0;
    void onStep() { ++steps; }
};
TUMBLET_REFLECT(Stepper) { t.method("onStep", &Stepper::onStep); }

const char* kController = R"({
  "parameters": [{"name": "speed", "type": "int"}],
  "states": [
    {"name": "idle", "clip": "idle", "transitions": [{"to": "walk", "conditions": [{"parameter": "speed", "mode": "greater", "value": 0}]}]},
    {"name": "walk", "clip": "walk", "transitions": [{"to": "attack", "exitTime": 2}]},
    {"name": "attack", "clip": "attack", "transitions": [{"to": "idle", "exitTime": 1}]}],
  "clips": {
    "idle": {"length": 0.5, "loop": true,
             "curves": [{"property": "localPosition", "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [0, 0.1]}]},
                        {"path": "Body", "property": "sprite", "keys": [{"time": 0, "value": "shape:box"}, {"time": 0.25, "value": "shape:circle"}]}],
             "events": [{"time": 0.25, "method": "onStep"}]},
    "walk": {"length": 0.4, "loop": true,
             "curves": [{"property": "localPosition", "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.4, "value": [1, 0]}]},
                        {"path": "Body", "property": "sprite", "keys": [{"time": 0, "value": "shape:diamond"}, {"time": 0.2, "value": "shape:star"}]}],
             "events": [{"time": 0.2, "method": "onStep"}]},
    "attack": {"length": 0.3,
               "curves": [{"property": "localPosition", "keys": [{"time": 0, "value": [1, 0]}, {"time": 0.3, "value": [0, 0]}]},
                          {"path": "Body", "property": "sprite", "keys": [{"time": 0, "value": "shape:triangle"}, {"time": 0.15, "value": "shape:hexagon"}]}],
               "events": [{"time": 0.3, "method": "onStep"}]}}})";

float characterSpeed(int i) { return 0.8f + 0.4f * static_cast<float>(i) / kCount; }

/// A character: "Hero" with a sprite child "Body" and the method the events call.
GameObject& makeCharacter(Engine& engine) {
    GameObject& hero = engine.createObject("Hero");
    GameObject& body = engine.createObject("Body", &hero.transform());
    body.addComponent<SpriteRenderer>();
    hero.addComponent<Stepper>();
    return hero;
}

/// Frame step 8 alone: the animation module over 1000 animators, after the parameters were set.
void BM_AnimateStep1000(benchmark::State& state) {
    Log::setSilenced(true);
    {
        Engine engine;
        auto controller = AnimatorController::fromJson(nlohmann::json::parse(kController), "bench", "bench");
        std::vector<Animator*> animators;
        for (int i = 0; i < kCount; ++i) {
            Animator& a = makeCharacter(engine).addComponent<Animator>();
            a.setController(controller);
            a.speed = characterSpeed(i);
            animators.push_back(&a);
        }
        AnimatorSystem& system = engine.module<AnimatorSystem>();
        for (auto _ : state) {
            for (Animator* a : animators) a->setInteger("speed", 1);
            engine.time().time += kFrame;
            system.animate();
        }
        int steps = 0;
        for (Animator* a : animators) steps += a->gameObject().getComponent<Stepper>()->steps;
        state.counters["events/frame"] = benchmark::Counter(steps / static_cast<double>(state.iterations()));
    }
    Log::setSilenced(false);
}
BENCHMARK(BM_AnimateStep1000);

/// The floor: the same three states as a switch per character, written by hand.
struct HandAnimator {
    enum State { Idle, Walk, Attack };
    State s = Idle;
    double time = 0;
    float speed = 1;
    int speedParam = 0;
    Transform* transform = nullptr;
    SpriteRenderer* body = nullptr;
    Stepper* stepper = nullptr;
};

struct HandSprites {
    Sprite idle[2], walk[2], attack[2];
};

void handPose(HandAnimator& h, const HandSprites& sp) {
    const float t = static_cast<float>(h.time);
    Vec3 p = h.transform->localPosition();
    const Sprite* s = nullptr;
    switch (h.s) {
    case HandAnimator::Idle: {
        const float ct = t - 0.5f * static_cast<int>(t / 0.5f);
        p = {0, 0.1f * ct / 0.5f, p.z};
        s = &sp.idle[ct >= 0.25f ? 1 : 0];
        break;
    }
    case HandAnimator::Walk: {
        const float ct = t - 0.4f * static_cast<int>(t / 0.4f);
        p = {ct / 0.4f, 0, p.z};
        s = &sp.walk[ct >= 0.2f ? 1 : 0];
        break;
    }
    case HandAnimator::Attack: {
        const float ct = t < 0.3f ? t : 0.3f;
        p = {1 - ct / 0.3f, 0, p.z};
        s = &sp.attack[ct >= 0.15f ? 1 : 0];
        break;
    }
    }
    h.transform->setLocalPosition(p);
    if (!(h.body->sprite == *s)) h.body->sprite = *s;
}

void handEnter(HandAnimator& h, HandAnimator::State s, const HandSprites& sp) {
    h.s = s;
    h.time = 0;
    handPose(h, sp);
}

/// Calls onStep once per pass in which the time crosses `at` (a clip of `length`).
void handEvent(HandAnimator& h, double from, double to, double at, double length, bool loop) {
    if (!loop) {
        if (from < at && at <= to) h.stepper->onStep();
        return;
    }
    for (double k = static_cast<int>(from / length); k * length + at <= to; ++k)
        if (k * length + at > from) h.stepper->onStep();
}

void handFrame(HandAnimator& h, double dt, const HandSprites& sp) {
    const double next = h.time + dt * h.speed;
    switch (h.s) {
    case HandAnimator::Idle:
        if (h.speedParam > 0) return handEnter(h, HandAnimator::Walk, sp);
        handEvent(h, h.time, next, 0.25, 0.5, true);
        h.time = next;
        break;
    case HandAnimator::Walk:
        if (next >= 0.8) {
            handEvent(h, h.time, 0.8, 0.2, 0.4, true);
            h.time = 0.8;
            handPose(h, sp);
            return handEnter(h, HandAnimator::Attack, sp);
        }
        handEvent(h, h.time, next, 0.2, 0.4, true);
        h.time = next;
        break;
    case HandAnimator::Attack:
        if (next >= 0.3) {
            handEvent(h, h.time, 0.3, 0.3, 0.3, false);
            h.time = 0.3;
            handPose(h, sp);
            return handEnter(h, HandAnimator::Idle, sp);
        }
        handEvent(h, h.time, next, 0.3, 0.3, false);
        h.time = next;
        break;
    }
    handPose(h, sp);
}

/// Its floor: the hand-written switches in a plain loop.
void BM_HandAnimateStep1000(benchmark::State& state) {
    Log::setSilenced(true);
    {
        Engine engine;
        const HandSprites sp{{Sprite::named("shape:box"), Sprite::named("shape:circle")},
                             {Sprite::named("shape:diamond"), Sprite::named("shape:star")},
                             {Sprite::named("shape:triangle"), Sprite::named("shape:hexagon")}};
        std::vector<HandAnimator> hands(kCount);
        for (int i = 0; i < kCount; ++i) {
            GameObject& hero = makeCharacter(engine);
            HandAnimator& h = hands[i];
            h.speed = characterSpeed(i);
            h.transform = &hero.transform();
            h.body = hero.transform().find("Body")->gameObject().getComponent<SpriteRenderer>();
            h.stepper = hero.getComponent<Stepper>();
            handPose(h, sp);
        }
        for (auto _ : state) {
            for (HandAnimator& h : hands) h.speedParam = 1;
            engine.time().time += kFrame;
            for (HandAnimator& h : hands) handFrame(h, kFrame, sp);
            benchmark::ClobberMemory();
        }
        int steps = 0;
        for (HandAnimator& h : hands) steps += h.stepper->steps;
        state.counters["events/frame"] = benchmark::Counter(steps / static_cast<double>(state.iterations()));
    }
    Log::setSilenced(false);
}
BENCHMARK(BM_HandAnimateStep1000);

/// The game code of the controller version: sets "speed" each frame, as a character's animation
/// driver does.
class SpeedDriver : public Behaviour {
    TUMBLET_COMPONENT(SpeedDriver)
    Animator* animator = nullptr;
    void onUpdate() override { animator->setInteger("speed", 1); }
};
TUMBLET_REFLECT(SpeedDriver) {}

/// The hand-written version as the game would write it: a behaviour whose per-frame hook sets its
/// parameter and runs the switch.
class HandAnimatorBehaviour : public Behaviour {
    TUMBLET_COMPONENT(HandAnimatorBehaviour)
    HandAnimator hand;
    const HandSprites* sprites = nullptr;
    void onUpdate() override {
        hand.speedParam = 1;
        handFrame(hand, Time::deltaTime(), *sprites);
    }
};
TUMBLET_REFLECT(HandAnimatorBehaviour) {}

/// One whole engine frame of 1/60 s with 1000 characters animated by controllers.
void BM_Animators1000(benchmark::State& state) {
    Log::setSilenced(true);
    {
        Engine engine;
        auto controller = AnimatorController::fromJson(nlohmann::json::parse(kController), "bench", "bench");
        std::vector<Animator*> animators;
        for (int i = 0; i < kCount; ++i) {
            GameObject& hero = makeCharacter(engine);
            Animator& a = hero.addComponent<Animator>();
            a.setController(controller);
            a.speed = characterSpeed(i);
            hero.addComponent<SpeedDriver>().animator = &a;
            animators.push_back(&a);
        }
        engine.frame(kFrame);  // first-frame hooks, default states start
        for (auto _ : state) engine.frame(kFrame);
        int steps = 0;
        for (Animator* a : animators) steps += a->gameObject().getComponent<Stepper>()->steps;
        state.counters["events/frame"] = benchmark::Counter(steps / static_cast<double>(state.iterations()));
    }
    Log::setSilenced(false);
}
BENCHMARK(BM_Animators1000);

/// The floor: the same frame with the state machines written out by hand in behaviours.
void BM_HandAnimators1000(benchmark::State& state) {
    Log::setSilenced(true);
    {
        Engine engine;
        const HandSprites sp{{Sprite::named("shape:box"), Sprite::named("shape:circle")},
                             {Sprite::named("shape:diamond"), Sprite::named("shape:star")},
                             {Sprite::named("shape:triangle"), Sprite::named("shape:hexagon")}};
        std::vector<Stepper*> steppers;
        for (int i = 0; i < kCount; ++i) {
            GameObject& hero = makeCharacter(engine);
            auto& b = hero.addComponent<HandAnimatorBehaviour>();
            b.sprites = &sp;
            b.hand.speed = characterSpeed(i);
            b.hand.transform = &hero.transform();
            b.hand.body = hero.transform().find("Body")->gameObject().getComponent<SpriteRenderer>();
            b.hand.stepper = hero.getComponent<Stepper>();
            handPose(b.hand, sp);
            steppers.push_back(b.hand.stepper);
        }
        engine.frame(kFrame);
        for (auto _ : state) engine.frame(kFrame);
        int steps = 0;
        for (Stepper* s : steppers) steps += s->steps;
        state.counters["events/frame"] = benchmark::Counter(steps / static_cast<double>(state.iterations()));
    }
    Log::setSilenced(false);
}
BENCHMARK(BM_HandAnimators1000);

}  // namespace

BENCHMARK_MAIN();
