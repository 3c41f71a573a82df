// The scene "platformer" as shipped: its set-up, its touch pad, the swings' weapon collider, and the
// walkthrough input script replayed through the game executable.

#include "tests/support/EngineTest.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"
#include "game/platformer/hero/CameraManager.h"
#include "game/platformer/hero/PlayerAtkManager.h"
#include "game/platformer/hero/PlayerContorl.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hero_test {
namespace {

using namespace tumblet;
namespace fs = std::filesystem;

// Plays the shipped platformer scene with scripted input and checks the outcome at two levels.
// PlatformerScene loads the scene inside the test and reads its live components, while Walkthrough
// runs the game executable on a recorded input file and sees only the JSON dump it writes. In the
// first, keys and touches are queued for a coming frame, frames() then plays them, and the
// expectations read the state left behind.
class PlatformerScene : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->loadSceneNow("platformer");
        // The first test reads isGround straight after set-up, so a ground check has to have run
        // by then.
        frames(2);
    }
    PlayerContorl& hero() const { return *PlayerContorl::instance; }
    Vec3 heroAt() const { return hero().transform().position(); }
    // The first frame that the following frames() call will run, so input queued for it isn't
    // already in the past.
    int nextFrame() const { return engine->time().frameCount + 1; }
    /// The centre of a UI element in screen pixels, as drawn.
    Vec2 screenOf(const std::string& path) {
        // Layout places the elements, so it runs before the position is read.
        engine->module<UiSystem>().layout();
        return at(path).transform().position().xy();
    }
};

TEST_F(PlatformerScene, TheHeroStartsOnFlatGroundWithRoomToMove) {
    GameObject& g = at("PlayerSp2");
    EXPECT_EQ(g.tag(), "Player");
    EXPECT_EQ(g.layer(), 11);
    EXPECT_EQ(PlayerContorl::instance.get(), g.getComponent<PlayerContorl>());
    EXPECT_TRUE(hero().isGround);
    const Vec2 feet = heroAt().xy();
    const LayerMask solid = hero().layer;
    // Flat: both foot rays and a probe a unit either side find the ground just below.
    for (float dx : {-1.0f, -0.25f, 0.25f, 1.0f, 2.0f})
        EXPECT_TRUE(Physics2D::raycast(feet + Vec2{dx, 0.1f}, {0, -1}, 0.2f, solid)) << dx;
    // Three heights between feet and head, each clear for 2 units to the right, so no wall or step
    // blocks the first moves.
    for (float y : {0.2f, 0.5f, 0.9f}) EXPECT_FALSE(Physics2D::raycast(feet + Vec2{0.3f, y}, {1, 0}, 2, solid)) << y;
    // Any layer counts as an obstacle here, not just the ground; the rays cover heights 1.1 to 5.1
    // above the feet.
    for (float dx : {-0.3f, 0.0f, 0.3f})
        EXPECT_FALSE(Physics2D::raycast(feet + Vec2{dx, 1.1f}, {0, 1}, 4, LayerMask::all())) << dx;  // above its head
    const auto* weapon = at("PlayerSp2/Weapon").getComponent<Collider2D>();
    EXPECT_EQ(weapon->gameObject().tag(), "wuqi");
    // The collider is off at rest; the swing test below sees it go on and off again.
    EXPECT_FALSE(weapon->enabled());
}

TEST_F(PlatformerScene, ASwingSwitchesTheWeaponAndEndsTheAttack) {
    auto* weapon = at("PlayerSp2/Weapon").getComponent<Collider2D>();
    auto* animator = at("PlayerSp2").getComponent<Animator>();
    std::vector<std::string> states;
    // Each round lasts 3 + 6 + 20 = 29 frames: the weapon is on at frame 9 and off by frame 29.
    // That is long enough for the attack to end, yet short enough for the next press to continue
    // the combo instead of starting again at atk1.
    for (int swing = 1; swing <= 3; ++swing) {
        script->key(nextFrame(), Key::J, true);
        script->key(nextFrame() + 1, Key::J, false);
        frames(3);
        states.push_back(animator->currentStateName());
        EXPECT_TRUE(PlayerAtkManager::instance->isAtk);
        frames(6);
        EXPECT_TRUE(weapon->enabled()) << swing;
        frames(20);
        EXPECT_FALSE(weapon->enabled()) << swing;
        EXPECT_FALSE(PlayerAtkManager::instance->isAtk) << swing;
    }
    EXPECT_EQ(states, (std::vector<std::string>{"atk1", "atk2", "atk3"}));
}

TEST_F(PlatformerScene, TheRightButtonWalksWhileHeldAndTheJumpButtonJumps) {
    const float x0 = heroAt().x;
    // No Up is queued until after the walk is measured, so the finger stays down for all 30
    // frames.
    script->pointer(nextFrame(), PointerAction::Down, screenOf("Canvas/Pad/Right"));
    frames(30);
    EXPECT_GT(heroAt().x, x0 + 1.5f);
    script->pointer(nextFrame(), PointerAction::Up);
    // Gives the hero time to slow down before its resting place is noted; the 10 frames after that
    // must not move it.
    frames(30);
    const float stopped = heroAt().x;
    frames(10);
    EXPECT_NEAR(heroAt().x, stopped, 0.01f);
    script->pointer(nextFrame(), PointerAction::Down, screenOf("Canvas/Jump"));
    script->pointer(nextFrame() + 1, PointerAction::Up);
    frames(20);
    EXPECT_GT(heroAt().y, 1.5f);
}

TEST_F(PlatformerScene, ZoomStaysInsideItsBoundsAndVUndoesX) {
    Camera& camera = *Camera::main();
    const CameraManager& manager = *CameraManager::instance;
    const float start = camera.orthographicSize();
    // Makes sure ten zoom steps fit either way. If a bound stopped X after 4 steps, V's 10 would
    // end above the start and the undo check would fail.
    EXPECT_LE(manager.minSize, start - 10 * manager.juli);
    EXPECT_GE(manager.maxSize, start + 10 * manager.juli);
    script->key(nextFrame(), Key::X, true);
    script->key(nextFrame() + 1, Key::X, false);
    // One press zooms by ten steps of juli in total, and 30 frames are enough for it to finish.
    frames(30);
    EXPECT_NEAR(camera.orthographicSize(), start - 10 * manager.juli, 1e-3f);
    script->key(nextFrame(), Key::V, true);
    script->key(nextFrame() + 1, Key::V, false);
    frames(30);
    EXPECT_NEAR(camera.orthographicSize(), start, 1e-3f);
}

class Walkthrough : public ::testing::Test {
protected:
    void SetUp() override { dir = test::makeTempDir("tumblet-walkthrough"); }
    void TearDown() override { fs::remove_all(dir); }
    // Returns the game's exit code, 0 for success, and leaves the dump in dir under the given
    // name.
    int run(const std::string& dump) {
        // Each run starts from a new save (checkpoints are saved): runGame makes the data folder afresh.
        const fs::path input = fs::path(__FILE__).parent_path() / "walkthrough.json";
        return test::runGame(
            dir, "--headless --scene platformer --frames 1320 --input " + input.string() + " --dump " + (dir / dump).string());
    }
    std::string read(const std::string& name) { return test::readFile(dir / name); }
    fs::path dir;
};

TEST_F(Walkthrough, CrossesTheLevelTheSameWayTwice) {
    // An assertion, since everything below needs the dump; the game's error output is shown on
    // failure.
    ASSERT_EQ(run("a.json"), 0) << read("err.txt");
    ASSERT_EQ(run("b.json"), 0) << read("err.txt");
    const std::string a = read("a.json");
    // Compares the whole text, so a difference in any dumped position, field or log line between
    // the runs fails.
    EXPECT_EQ(a, read("b.json"));
    const auto doc = nlohmann::json::parse(a);
    EXPECT_TRUE(doc["log"].empty()) << doc["log"].dump(1);
    for (const auto& o : doc["objects"]) {
        if (o["path"] != "PlayerSp2") continue;
        EXPECT_GT(o["position"][0].get<float>(), 75);  // past both gaps, at the far end
        // The hero must end at rest in its normal state: on the ground, gravity not turned over
        // and no attack under way.
        for (const auto& c : o["components"]) {
            if (c["type"] == "PlayerContorl") {
                EXPECT_EQ(c["fields"]["isGround"], true);
                EXPECT_EQ(c["fields"]["changeZhongli"], false);
            }
            if (c["type"] == "PlayerAtkManager") { EXPECT_EQ(c["fields"]["isAtk"], false); }
        }
        return;
    }
    // Reached only if no object matched; without it the test would pass with the hero's checks
    // never run.
    ADD_FAILURE() << "no hero in the dump";
}

}  // namespace
}  // namespace hero_test
