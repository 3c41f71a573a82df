// Bodies: motion and its settings, transforms in both directions, colliders changing bodies,
// scene files and dumps, kept objects across scene loads.

#include "PhysicsTest.h"

#include "engine/assets/Dump.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <cmath>

using ::testing::ElementsAre;

namespace tumblet::test {
namespace {

class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, SceneFileBodyFallsUnderGravityAndDumpsItsFields) {
    writeAsset("scenes/drop.json", R"({"objects": [
        {"name": "Ball", "position": [0, 10, 2], "components": [
          {"type": "Rigidbody2D", "gravityScale": 2, "drag": 0, "mass": 3, "bodyType": "Dynamic"},
          {"type": "CircleCollider2D", "radius": 0.25, "offset": [0, 0]}]},
        {"name": "Zone", "components": [{"type": "BoxCollider2D", "isTrigger": true, "size": [3, 1], "enabled": false}]}]})");
    engine->loadSceneNow("drop");
    frames(50);  // one second
    GameObject* ball = engine->find("Ball");
    const Vec3 p = ball->transform().position();
    // Semi-implicit Euler: after n steps the body has fallen g·scale·dt²·n(n+1)/2.
    EXPECT_NEAR(p.y, 10 - 2 * 9.81f * 0.02f * 0.02f * (50 * 51 / 2), 1e-3);
    EXPECT_EQ(p.z, 2) << "the body moves x and y only";
    auto* rb = ball->getComponent<Rigidbody2D>();
    EXPECT_NEAR(rb->velocity().y, -2 * 9.81f, 1e-3);
    EXPECT_FLOAT_EQ(rb->mass(), 3);

    const auto dump = SceneDump::dump(*engine);
    const auto& ballFields = dump["objects"][0]["components"][0]["fields"];
    EXPECT_EQ(dump["objects"][0]["components"][0]["type"], "Rigidbody2D");
    EXPECT_NEAR(ballFields["velocity"][1].get<double>(), -2 * 9.81, 1e-3);
    EXPECT_EQ(ballFields["gravityScale"], 2.0);
    EXPECT_EQ(ballFields["bodyType"], 0);
    EXPECT_EQ(ballFields["mass"], 3.0);
    EXPECT_EQ(ballFields["drag"], 0.0);
    EXPECT_EQ(ballFields["simulated"], true);
    EXPECT_EQ(dump["objects"][0]["components"][1]["fields"]["radius"], 0.25);
    const auto& zone = dump["objects"][1]["components"][0];
    EXPECT_EQ(zone["fields"]["isTrigger"], true);
    EXPECT_EQ(zone["fields"]["size"], nlohmann::ordered_json::parse("[3.0, 1.0]"));
    EXPECT_EQ(zone["fields"]["offset"], nlohmann::ordered_json::parse("[0.0, 0.0]"));
    EXPECT_EQ(zone["enabled"], false);
}

TEST_F(BodyTest, SettingsShapeTheMotion) {
    struct Case {
        const char* name;
        void (*setup)(Rigidbody2D&);
        float expectX, expectY, tolerance;
    };
    // Each body starts at rest at the origin; one second (50 steps) later:
    const Case cases[] = {
        {"ImpulseOnOneKilogram",
         [](Rigidbody2D& r) {
             r.addForce({2, 0}, ForceMode2D::Impulse);
         },
         2, 0, 1e-3f},
        {"ImpulseOnFourKilograms",
         [](Rigidbody2D& r) {
             r.setMass(4);
             r.addForce({2, 0}, ForceMode2D::Impulse);
         },
         0.5f, 0, 1e-3f},
        {"ForceLastsOneStep",
         [](Rigidbody2D& r) {
             r.addForce({50, 0});
         },
         1, 0, 1e-3f},
        {"Velocity",
         [](Rigidbody2D& r) {
             r.setVelocity({0, 3});
         },
         0, 3, 1e-3f},
        {"DragSlows",
         [](Rigidbody2D& r) {
             r.setDrag(2);
             r.setVelocity({4, 0});
         },
         1.73f, 0, 0.05f},
        {"KinematicIgnoresForces",
         [](Rigidbody2D& r) {
             r.setBodyType(BodyType::Kinematic);
             r.addForce({5, 0}, ForceMode2D::Impulse);
         },
         0, 0, 1e-6f},
        {"UnsimulatedStays",
         [](Rigidbody2D& r) {
             r.setSimulated(false);
             r.setVelocity({5, 5});
         },
         0, 0, 1e-6f},
        {"DisabledKeepsValues",
         [](Rigidbody2D& r) {
             r.setEnabled(false);
             r.setVelocity({1, 0});
             r.setEnabled(true);
         },
         1, 0, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& g = circle(c.name, {0, 0}, 0.5f, false, false);
        Rigidbody2D& rb = body(g, BodyType::Dynamic);
        c.setup(rb);
        frames(50);
        EXPECT_NEAR(g.transform().position().x, c.expectX, c.tolerance);
        EXPECT_NEAR(g.transform().position().y, c.expectY, c.tolerance);
        engine->destroy(g);
        frames(1);
    }
}

TEST_F(BodyTest, MovePositionTravelsThereInTheNextStep) {
    GameObject& platform = box("Platform", {0, 0}, {1, 1}, false, true);
    Rigidbody2D& kin = body(platform, BodyType::Kinematic);
    kin.movePosition({1.5f, 0});
    frames(1);
    EXPECT_FLOAT_EQ(platform.transform().position().x, 1.5f);
    EXPECT_NEAR(kin.velocity().x, 0, 1e-6) << "a move leaves no velocity behind";
    frames(2);
    EXPECT_FLOAT_EQ(platform.transform().position().x, 1.5f);

    // A dynamic body reaches the place in one step, gravity and drag notwithstanding, and goes on
    // with its own velocity afterwards.
    GameObject& crate = box("Crate", {0, 5}, {1, 1}, false, false);
    Rigidbody2D& dyn = body(crate, BodyType::Dynamic, true);
    dyn.setDrag(1);
    dyn.setVelocity({1, 0});
    dyn.movePosition({-1, 5.5f});
    frames(1);
    EXPECT_NEAR(crate.transform().position().x, -1, 1e-4);
    EXPECT_NEAR(crate.transform().position().y, 5.5f, 1e-4);
    EXPECT_NEAR(dyn.velocity().x, 1, 1e-5) << "its own velocity comes back after the move";
    EXPECT_NEAR(dyn.velocity().y, 0, 1e-5);

    // Further than a step can travel (2 units): placed there, then a step of its own velocity.
    dyn.setGravityScale(0);
    dyn.setDrag(0);
    dyn.movePosition({-4, 5.5f});
    frames(1);
    EXPECT_NEAR(crate.transform().position().x, -4 + 0.02f, 1e-4);
}

TEST_F(BodyTest, DynamicBodyMovedIntoAWallStopsThereAndReportsTheContact) {
    box("Wall", {3, 0}, {1, 4});  // its face at x = 2.5
    GameObject& mover = box("Mover", {0, 0}, {1, 1});
    Rigidbody2D& rb = body(mover, BodyType::Dynamic);
    // Moved as a top-down character is: a little further every physics step, 5 units a second.
    for (int i = 0; i < 40; ++i) {
        rb.movePosition(rb.position() + Vec2(0.1f, 0));
        frames(1);
    }
    EXPECT_NEAR(mover.transform().position().x, 2, 0.03) << "stopped with its face at the wall's";
    EXPECT_NEAR(mover.transform().position().y, 0, 1e-3);
    EXPECT_THAT(ContactRecorder::of("Mover"), ElementsAre("collide:Wall"));
    EXPECT_THAT(ContactRecorder::of("Wall"), ElementsAre("collide:Mover"));
    EXPECT_NEAR(rb.velocity().x, 0, 1e-6) << "its own velocity (none) came back after each move";
    // A single move into the wall from nearby stops there too.
    mover.transform().setPosition({1, 0, 0});
    frames(1);
    rb.movePosition({2.8f, 0});
    frames(1);
    EXPECT_NEAR(mover.transform().position().x, 2, 0.03);
}

TEST_F(BodyTest, KinematicPlatformMovedByItsTransformCarriesWhatStandsOnIt) {
    GameObject& platform = box("Platform", {0, 0}, {6, 0.5f}, false, false);
    Rigidbody2D& platformBody = body(platform, BodyType::Kinematic);
    GameObject& crate = box("Crate", {0, 0.5f}, {0.5f, 0.5f}, false, false);
    Rigidbody2D& crateBody = body(crate, BodyType::Dynamic, true);
    frames(25);  // settles on the platform
    auto relative = [&] { return crate.transform().position().xy() - platform.transform().position().xy(); };
    ASSERT_NEAR(relative().y, 0.5f, 0.02);

    // Moved by code once a frame: right at 2 units a second, the way a scripted platform moves.
    Vec2 lastRelative;
    for (int i = 0; i < 60; ++i) {
        platform.transform().translate({0.04f, 0, 0});
        if (i == 0) { EXPECT_TRUE(Physics2D::overlapPoint({3.02f, 0})) << "queries see the platform where code put it"; }
        frames(1);
        if (i == 40) lastRelative = relative();
    }
    EXPECT_NEAR(platform.transform().position().x, 2.4f, 1e-4) << "the platform is where its code put it";
    EXPECT_NEAR(crateBody.velocity().x, 2, 0.05) << "friction carries the crate";
    EXPECT_NEAR(relative().x, lastRelative.x, 0.01) << "and it rides along without slipping";
    EXPECT_NEAR(relative().y, 0.5f, 0.02);
    EXPECT_EQ(platformBody.velocity(), Vec2(0, 0)) << "the platform keeps no velocity of its own";

    // Then up at 1 unit a second: the crate rises with it, without bouncing off.
    for (int i = 0; i < 40; ++i) {
        platform.transform().translate({0, 0.02f, 0});
        frames(1);
        EXPECT_NEAR(relative().y, 0.5f, 0.02) << "frame " << i;
    }
    EXPECT_NEAR(crateBody.velocity().y, 1, 0.05);
}

TEST_F(BodyTest, TransformMovedByCodeMovesTheBodyAndBodiesTurnTheirTransforms) {
    GameObject& g = box("Crate", {0, 0}, {1, 1}, false, false);
    Rigidbody2D& rb = body(g, BodyType::Dynamic);
    rb.setAngularVelocity(90);
    frames(50);
    EXPECT_NEAR(g.transform().eulerAngles().z, 90, 0.5);
    EXPECT_NEAR(rb.rotation(), 90, 0.5);
    g.transform().setPosition({7, -2, 0});
    g.transform().setEulerAngles({0, 0, 0});
    frames(1);
    EXPECT_NEAR(rb.position().x, 7, 1e-4);
    EXPECT_NEAR(rb.position().y, -2, 1e-4);
    EXPECT_NEAR(rb.rotation(), 1.8f, 0.05) << "turned back by code, then one step at 90 degrees a second";
    rb.setFreezeRotation(true);
    frames(10);
    EXPECT_NEAR(rb.rotation(), 1.8f, 0.05);
}

TEST_F(BodyTest, CollidersJoinTheNearestBodyAndLeaveItWhenItGoes) {
    // A collider on a child moves with the parent's body; a body added later takes over the
    // object's collider; removing the body leaves the collider static where it is.
    GameObject& parent = engine->createObject("Cart");
    GameObject& child = engine->createObject("Bumper", &parent.transform());
    child.transform().setLocalPosition({1, 0, 0});
    auto& bumper = child.addComponent<BoxCollider2D>();
    bumper.setSize({0.5f, 0.5f});
    EXPECT_EQ(bumper.attachedRigidbody(), nullptr);
    Rigidbody2D& rb = body(parent, BodyType::Dynamic);
    EXPECT_EQ(bumper.attachedRigidbody(), &rb);
    rb.setVelocity({2, 0});
    frames(50);
    EXPECT_NEAR(child.transform().position().x, 3, 1e-3);
    EXPECT_TRUE(Physics2D::overlapPoint({3, 0}));
    EXPECT_FALSE(Physics2D::overlapPoint({1, 0}));

    rb.setEnabled(false);
    EXPECT_EQ(bumper.attachedRigidbody(), nullptr);
    frames(10);
    EXPECT_NEAR(child.transform().position().x, 3, 1e-3) << "no body, no motion";
    EXPECT_TRUE(Physics2D::overlapPoint({3, 0}));
    rb.setEnabled(true);
    EXPECT_EQ(bumper.attachedRigidbody(), &rb);
    frames(5);
    EXPECT_NEAR(child.transform().position().x, 3.2f, 1e-3) << "the body kept its velocity while disabled";
}

TEST_F(BodyTest, KeptObjectMovesToTheNextSceneWorld) {
    writeAsset("scenes/a.json", R"({"objects": [{"name": "Floor", "position": [0, -1, 0],
        "components": [{"type": "BoxCollider2D", "size": [10, 1]}]}]})");
    writeAsset("scenes/b.json", R"({"settings": {"physics": {"gravity": [0, 0]}}, "objects": []})");
    engine->loadSceneNow("a");
    GameObject& ball = circle("Ball", {0, 3}, 0.5f, false, false);
    Rigidbody2D& rb = body(ball, BodyType::Dynamic, true);
    engine->keep(ball);
    engine->keep(box("Aura", {0, 0}, {40, 40}, true));  // a kept trigger the ball stays inside
    frames(10);
    const float vy = rb.velocity().y;
    const float y = ball.transform().position().y;
    ASSERT_LT(vy, -1);
    engine->loadSceneNow("b");
    EXPECT_FLOAT_EQ(rb.velocity().y, vy);
    EXPECT_EQ(world().gravity(), Vec2(0, 0));
    frames(50);
    // No gravity, no floor: straight on at the same speed.
    EXPECT_NEAR(ball.transform().position().y, y + vy * 1.0f, 1e-3);
    EXPECT_TRUE(Physics2D::overlapPoint(ball.transform().position().xy()));
    // The contact between the two kept objects went on through the load.
    EXPECT_THAT(ContactRecorder::of("Aura", false), ElementsAre("enter:Ball"));
    EXPECT_EQ(ContactRecorder::count("Aura", "stay"), 59);
}

}  // namespace
}  // namespace tumblet::test
