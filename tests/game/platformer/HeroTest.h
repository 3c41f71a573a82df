#pragma once
// Fixture of the hero tests: a flat floor (layer 8, top at y = 0) and a hero built the way the scene
// "platformer" sets it up: origin at the feet, foot rays from x = -0.25 and +0.25 reaching 0.1
// below the feet, no friction, rotation frozen, layer 11; with its attack manager, animation driver
// and trail manager, and a main camera carrying the camera manager.

#include "tests/support/EngineTest.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "game/platformer/hero/AnjianManager.h"
#include "game/platformer/hero/CameraManager.h"
#include "game/platformer/hero/PlayerAnimatornContorl.h"
#include "game/platformer/hero/PlayerAtkManager.h"
#include "game/platformer/hero/PlayerAtkSceneManager.h"
#include "game/platformer/hero/PlayerContorl.h"
#include "game/platformer/hero/PlayerWeibaManager.h"

#include <nlohmann/json.hpp>

#include <string>

namespace hero_test {

using namespace tumblet;

constexpr int kGroundLayer = 8;
constexpr int kHeroLayer = 11;

class HeroTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        floor = &addBlock("Floor", {0, -0.5f}, {40, 1});
        buildHero({0, 0, 0});
        GameObject& cam = engine->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 0, -10});
        camera = &cam.addComponent<Camera>();
        camera->setOrthographicSize(5);
        cameraManager = &cam.addComponent<CameraManager>();
        GameObject& fx = engine->createObject("HitFx");
        sceneFx = &fx.addComponent<PlayerAtkSceneManager>();
    }

    /// A static block on the ground layer, centred at `centre`.
    GameObject& addBlock(const std::string& name, Vec2 centre, Vec2 size) {
        GameObject& g = engine->createObject(name);
        g.setLayer(kGroundLayer);
        g.transform().setPosition({centre.x, centre.y, 0});
        g.addComponent<BoxCollider2D>().setSize(size);
        return g;
    }

    void buildHero(Vec3 at) {
        GameObject& g = engine->createObject("PlayerSp2");
        g.setTag("Player");
        g.setLayer(kHeroLayer);
        g.transform().setPosition(at);
        GameObject& point = engine->createObject("Shidian", &g.transform());
        point.transform().setLocalPosition({0.3f, 0.6f, 0});
        body = &g.addComponent<Rigidbody2D>();
        body->setFreezeRotation(true);
        auto& box = g.addComponent<BoxCollider2D>();
        box.setSize({0.6f, 1.0f});
        box.setOffset({0, 0.5f});
        box.setFriction(0);
        animator = &g.addComponent<Animator>();
        atk = &g.addComponent<PlayerAtkManager>();
        atk->an = animator;
        driver = &g.addComponent<PlayerAnimatornContorl>();
        driver->an = animator;
        trail = &g.addComponent<PlayerWeibaManager>();
        hero = &g.addComponent<PlayerContorl>();
        hero->rid = body;
        hero->layer = LayerMask::only(kGroundLayer);
        hero->zuojiaoX = -0.25f;
        hero->youjiaoX = 0.25f;
        hero->changdu = 0.2f;
        hero->speed = 2.4f;
        hero->jumpFoce = 12;
        hero->jumpErduanFoce = 9;
        hero->chongci = 8;
        hero->zhongli = 3;
        hero->isfanzhuan = true;
        hero->shidian = point.transform();
        animator->setController(AnimatorController::fromJson(nlohmann::json::parse(kController), "hero-test", "hero-test"));
    }

    /// The hero's animation states with clips that pose nothing: the three swings end through
    /// quxiaoAtk at their end, the roll cuts anything short.
    static constexpr const char* kController = R"({
        "parameters": [{"name": "speed", "type": "int"}, {"name": "jump", "type": "bool"},
                       {"name": "fangun", "type": "trigger"}, {"name": "atk", "type": "trigger"},
                       {"name": "combo", "type": "int"}],
        "states": [
            {"name": "idle", "clip": "still"},
            {"name": "atk1", "clip": "swing", "transitions": [{"to": "idle", "exitTime": 1}]},
            {"name": "atk2", "clip": "swing", "transitions": [{"to": "idle", "exitTime": 1}]},
            {"name": "atk3", "clip": "swing", "transitions": [{"to": "idle", "exitTime": 1}]},
            {"name": "roll", "clip": "roll", "transitions": [{"to": "idle", "exitTime": 1}]}],
        "anyState": [
            {"to": "roll", "conditions": [{"parameter": "fangun"}]},
            {"to": "atk1", "conditions": [{"parameter": "atk"}, {"parameter": "combo", "mode": "equals", "value": 1}]},
            {"to": "atk2", "conditions": [{"parameter": "atk"}, {"parameter": "combo", "mode": "equals", "value": 2}]},
            {"to": "atk3", "conditions": [{"parameter": "atk"}, {"parameter": "combo", "mode": "equals", "value": 3}]}],
        "clips": {
            "still": {"length": 1, "loop": true},
            "swing": {"length": 0.3, "events": [{"time": 0.3, "method": "quxiaoAtk"}]},
            "roll": {"length": 0.3}}
    })";

    /// Runs `n` frames of the physics step (0.02 s), one step each.
    void steps(int n) { frames(n, 0.02); }
    int nextFrame() const { return engine->time().frameCount + 1; }
    /// Presses `k` at the next frame and lets go the frame after; runs `run` frames.
    void press(Key k, int run = 1) {
        script->key(nextFrame(), k, true);
        script->key(nextFrame() + 1, k, false);
        frames(run);
    }
    void hold(Key k) { script->key(nextFrame(), k, true); }
    void release(Key k) { script->key(nextFrame(), k, false); }

    Vec2 velocity() const { return body->velocity(); }
    Vec3 scale() const { return hero->transform().localScale(); }

    GameObject* floor = nullptr;
    Rigidbody2D* body = nullptr;
    Animator* animator = nullptr;
    PlayerAtkManager* atk = nullptr;
    PlayerAnimatornContorl* driver = nullptr;
    PlayerWeibaManager* trail = nullptr;
    PlayerContorl* hero = nullptr;
    Camera* camera = nullptr;
    CameraManager* cameraManager = nullptr;
    PlayerAtkSceneManager* sceneFx = nullptr;
};

}  // namespace hero_test
