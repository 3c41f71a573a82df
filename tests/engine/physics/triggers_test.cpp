// Trigger enter / stay / exit and collision enter: counts against physics steps, every pairing of
// body kinds, colliders that go away while touching, hooks that change the world, scale changes.

#include "PhysicsTest.h"

#include <box2d/box2d.h>
#include <gmock/gmock.h>

#include <cmath>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace tumblet::test {
namespace {

class TriggerTest : public PhysicsTest {};

// A ball crosses a trigger at 5 units per second: one enter, a stay in every physics step between,
// one exit, whatever the frame length (frames of 0.05 s take two or three steps).
class TriggerStepCountTest : public TriggerTest, public ::testing::WithParamInterface<double> {};

TEST_P(TriggerStepCountTest, OneEnterAStayPerStepAndOneExit) {
    const double frame = GetParam();
    box("Gate", {0, 0}, {1, 1}, true);
    GameObject& ball = circle("Ball", {-3, 0}, 0.5f);
    body(ball, BodyType::Dynamic).setVelocity({5, 0});
    for (int i = 0; i < 200 && world().stepCount() < 80; ++i) engine->frame(frame);

    std::vector<std::uint64_t> enters, stays, exits;
    for (const auto& r : ContactRecorder::records()) {
        if (r.self != "Gate") continue;
        EXPECT_EQ(r.other, "Ball");
        (r.kind == "enter" ? enters : r.kind == "stay" ? stays : exits).push_back(r.step);
    }
    ASSERT_EQ(enters.size(), 1u);
    ASSERT_EQ(exits.size(), 1u);
    // The ball (0.1 units a step) first overlaps after 20 steps and leaves after 40. A step
    // judges contacts from the poses it starts with, so each shows one step later.
    EXPECT_NEAR(static_cast<double>(enters[0]), 21, 1);
    EXPECT_NEAR(static_cast<double>(exits[0]), 41, 1);
    std::vector<std::uint64_t> everyStep;
    for (std::uint64_t s = enters[0] + 1; s < exits[0]; ++s) everyStep.push_back(s);
    EXPECT_EQ(stays, everyStep);
    // The ball's own behaviours hear the same story.
    EXPECT_THAT(ContactRecorder::of("Ball", false), ElementsAre("enter:Gate", "exit:Gate"));
    EXPECT_EQ(ContactRecorder::count("Ball", "stay"), static_cast<int>(stays.size()));
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, TriggerStepCountTest, ::testing::Values(0.02, 0.04, 0.05));

TEST_F(TriggerTest, NoStepNoReport) {
    box("Gate", {0, 0}, {1, 1}, true);
    GameObject& ball = circle("Ball", {0, 0}, 0.5f);
    body(ball, BodyType::Dynamic);
    engine->time().timeScale = 0;
    frames(5);
    EXPECT_THAT(ContactRecorder::records(), IsEmpty());
    engine->time().timeScale = 1;
    frames(1);
    EXPECT_THAT(ContactRecorder::of("Gate"), ElementsAre("enter:Ball"));
}

// Every pairing of body kinds, moved in and out by code: in, in, in, out, in, out.
struct Pairing {
    const char* name;
    std::optional<BodyType> moverBody;  // nullopt: no body (static collider)
    bool moverTrigger;
    std::optional<BodyType> otherBody;
    bool otherTrigger;
    bool reports;
};

class TriggerPairingTest : public TriggerTest, public ::testing::WithParamInterface<Pairing> {};

TEST_P(TriggerPairingTest, LeavesAndEntersAgain) {
    const Pairing& c = GetParam();
    GameObject& other = box("Other", {0, 0}, {2, 2}, c.otherTrigger);
    if (c.otherBody) body(other, *c.otherBody);
    GameObject& mover = circle("Mover", {0, 0}, 0.5f, c.moverTrigger);
    if (c.moverBody) body(mover, *c.moverBody);
    for (float x : {0.0f, 0.2f, -0.2f, 5.0f, 0.5f, -5.0f}) {
        mover.transform().setPosition({x, 0, 0});
        frames(1);
    }
    if (!c.reports) {
        EXPECT_THAT(ContactRecorder::records(), IsEmpty());
        return;
    }
    EXPECT_THAT(ContactRecorder::of("Other"),
                ElementsAre("enter:Mover", "stay:Mover", "stay:Mover", "exit:Mover", "enter:Mover", "exit:Mover"));
    EXPECT_THAT(ContactRecorder::of("Mover"),
                ElementsAre("enter:Other", "stay:Other", "stay:Other", "exit:Other", "enter:Other", "exit:Other"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TriggerPairingTest,
    ::testing::Values(Pairing{"DynamicIntoStaticTrigger", BodyType::Dynamic, false, std::nullopt, true, true},
                      Pairing{"DynamicTriggerOverStatic", BodyType::Dynamic, true, std::nullopt, false, true},
                      Pairing{"KinematicIntoStaticTrigger", BodyType::Kinematic, false, std::nullopt, true, true},
                      Pairing{"KinematicTriggerOverStatic", BodyType::Kinematic, true, std::nullopt, false, true},
                      Pairing{"KinematicTriggerOverKinematic", BodyType::Kinematic, true, BodyType::Kinematic, false, true},
                      Pairing{"KinematicOverStaticBody", BodyType::Kinematic, false, BodyType::Static, true, true},
                      Pairing{"StaticTriggerOverStatic", std::nullopt, true, std::nullopt, true, false},
                      Pairing{"KinematicSolidOverStaticSolid", BodyType::Kinematic, false, std::nullopt, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A collider that goes away while inside a trigger: the survivor hears one exit at once, the one
// going away hears nothing (unless only its collider was switched off), and nothing comes later.
struct Leaving {
    const char* name;
    void (*leave)(Engine&, GameObject& ball);
    bool ballHearsExit;
    bool ballDestroyed;
};

class TriggerLeavingTest : public TriggerTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(TriggerLeavingTest, SurvivorGetsOneExit) {
    const Leaving& c = GetParam();
    box("Gate", {0, 0}, {2, 2}, true);
    GameObject& ball = circle("Ball", {0, 0}, 0.5f);
    body(ball, BodyType::Dynamic);
    frames(3);
    ASSERT_THAT(ContactRecorder::of("Gate", false), ElementsAre("enter:Ball"));
    ContactRecorder::records().clear();

    c.leave(*engine, ball);
    frames(1);  // destruction happens at the end of this frame
    EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("exit:Ball"));
    if (c.ballHearsExit) EXPECT_THAT(ContactRecorder::of("Ball", false), ElementsAre("exit:Gate"));
    else if (c.ballDestroyed) EXPECT_THAT(ContactRecorder::of("Ball", false), ElementsAre("destroy"));
    else EXPECT_THAT(ContactRecorder::of("Ball", false), IsEmpty());
    ContactRecorder::records().clear();
    frames(5);
    EXPECT_THAT(ContactRecorder::records(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerLeavingTest,
    ::testing::Values(
        Leaving{"ObjectDestroyed", [](Engine& e, GameObject& b) { e.destroy(b); }, false, true},
        Leaving{"ObjectDeactivated", [](Engine&, GameObject& b) { b.setActive(false); }, false, false},
        Leaving{"ParentDeactivated",
                [](Engine& e, GameObject& b) {
                    GameObject& holder = e.createObject("Holder");
                    b.transform().setParent(&holder.transform());
                    holder.setActive(false);
                },
                false, false},
        Leaving{"ColliderDisabled", [](Engine&, GameObject& b) { b.getComponent<Collider2D>()->setEnabled(false); }, true, false},
        Leaving{"ColliderDestroyed", [](Engine& e, GameObject& b) { e.destroy(*b.getComponent<Collider2D>()); }, false, false},
        Leaving{"BodyUnsimulated", [](Engine&, GameObject& b) { b.getComponent<Rigidbody2D>()->setSimulated(false); }, true,
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// A trigger that appears over a resting ball that has fallen asleep: the contact starts in the
// next step, as it does over a moving ball (a box tapped into place over the waiting ball).
struct Appearing {
    const char* name;
    void (*appear)(GameObject& box);
};

class TriggerOverSleeperTest : public TriggerTest, public ::testing::WithParamInterface<Appearing> {};

TEST_P(TriggerOverSleeperTest, EntersInTheNextStep) {
    box("Floor", {0, -1}, {10, 1}, false, false);
    GameObject& ball = circle("Ball", {0, 0}, 0.5f);
    body(ball, BodyType::Dynamic, true);
    GameObject& box = this->box("Box", {5, 0}, {1, 1}, true);
    box.getComponent<Collider2D>()->setEnabled(false);
    frames(100);
    for (b2Body* b = world().box2d().GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == b2_dynamicBody) { ASSERT_FALSE(b->IsAwake()) << "the ball has fallen asleep"; }
    }
    ContactRecorder::records().clear();
    GetParam().appear(box);
    frames(1);
    EXPECT_THAT(ContactRecorder::of("Box"), ElementsAre("enter:Ball"));
    EXPECT_THAT(ContactRecorder::of("Ball"), ElementsAre("enter:Box"));
}

INSTANTIATE_TEST_SUITE_P(Ways, TriggerOverSleeperTest,
                         ::testing::Values(Appearing{"PlacedThere",
                                                     [](GameObject& b) {
                                                         b.transform().setPosition({0, 0, 0});
                                                         b.getComponent<Collider2D>()->setEnabled(true);
                                                     }},
                                           Appearing{"MovedThere",
                                                     [](GameObject& b) {
                                                         b.getComponent<Collider2D>()->setEnabled(true);
                                                         Physics2D::syncTransforms();
                                                         b.transform().setPosition({0.2f, 0, 0});
                                                     }},
                                           Appearing{"GrownOverIt",
                                                     [](GameObject& b) {
                                                         b.getComponent<Collider2D>()->setEnabled(true);
                                                         Physics2D::syncTransforms();
                                                         b.transform().setLocalScale({12, 1, 1});
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, ReactivatedObjectEntersAgain) {
    box("Gate", {0, 0}, {2, 2}, true);
    GameObject& ball = circle("Ball", {0, 0}, 0.5f);
    body(ball, BodyType::Dynamic);
    frames(2);
    ball.setActive(false);
    frames(2);
    ball.setActive(true);
    frames(1);
    EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("enter:Ball", "exit:Ball", "enter:Ball"));
}

TEST_F(TriggerTest, HookThatDestroysAndDeactivatesInsideACallbackIsSafe) {
    // The gate removes whatever enters, deactivates a second ball that also touches it and
    // disables its own collider: every contact ends once, nothing is reported twice or late.
    GameObject& gate = box("Gate", {0, 0}, {4, 4}, true);
    GameObject& a = circle("A", {-1, 0}, 0.5f);
    body(a, BodyType::Dynamic);
    GameObject& b = circle("B", {1, 0}, 0.5f);
    body(b, BodyType::Dynamic);
    Ref<GameObject> refA(a), refB(b);
    gate.getComponent<ContactRecorder>()->whenEntered = [&](Collider2D& other) {
        if (refA) engine->destroy(*refA);
        if (refB) refB->setActive(false);
        gate.getComponent<Collider2D>()->setEnabled(false);
    };
    frames(4);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(b.activeSelf());
    // The gate heard A enter first (creation order), and its hook ended both contacts before A and
    // B heard their enters: only the gate, which heard an enter, hears an exit.
    EXPECT_THAT(ContactRecorder::of("Gate"), ElementsAre("enter:A", "exit:A"));
    EXPECT_THAT(ContactRecorder::of("A"), ElementsAre("destroy"));
    EXPECT_THAT(ContactRecorder::of("B"), IsEmpty());
    EXPECT_THAT(logLinesWith("in "), IsEmpty());
}

TEST_F(TriggerTest, SceneLoadedAtOnceFromAHookDropsThePendingReports) {
    // Two enters are due in the same step; the first hook replaces the whole scene, so the second
    // pair's objects no longer exist when its turn would come.
    writeAsset("scenes/empty.json", R"({"objects": []})");
    GameObject& gate = box("Gate", {0, 0}, {4, 4}, true);
    body(circle("A", {-1, 0}, 0.5f), BodyType::Dynamic);
    body(circle("B", {1, 0}, 0.5f), BodyType::Dynamic);
    gate.getComponent<ContactRecorder>()->whenEntered = [&](Collider2D&) { engine->loadSceneNow("empty"); };
    frames(3);
    EXPECT_EQ(engine->activeSceneName(), "empty");
    EXPECT_THAT(ContactRecorder::of("Gate"), ElementsAre("enter:A", "destroy"));
    EXPECT_THAT(ContactRecorder::of("B"), ElementsAre("destroy"));
    EXPECT_TRUE(engine->roots().empty());
}

TEST_F(TriggerTest, FaultInsideATriggerHookIsOneLogLineAndOthersStillHear) {
    GameObject& gate = box("Gate", {0, 0}, {2, 2}, true);
    GameObject& ball = circle("Ball", {0, 0}, 0.5f);
    body(ball, BodyType::Dynamic);
    gate.getComponent<ContactRecorder>()->whenEntered = [](Collider2D&) { throw NullReferenceError("nothing there"); };
    frames(2);
    EXPECT_EQ(logLinesWith("NullReferenceError in ContactRecorder.onTriggerEnter").size(), 1u);
    EXPECT_THAT(ContactRecorder::of("Ball"), ElementsAre("enter:Gate", "stay:Gate"));
}

// Resizing keeps ongoing contacts: no exit and new enter, also when the touching body sleeps.
struct Resize {
    const char* name;
    bool resizeBall;  // else the trigger
    Vec3 scale;
    bool stillInside;
};

class TriggerResizeTest : public TriggerTest, public ::testing::WithParamInterface<Resize> {};

TEST_P(TriggerResizeTest, ScaleChangeKeepsOrEndsTheContact) {
    const Resize& c = GetParam();
    GameObject& gate = box("Gate", {0, 0}, {2, 2}, true);
    GameObject& ball = circle("Ball", {0, 0}, 0.5f);
    Rigidbody2D& rb = body(ball, BodyType::Dynamic);
    frames(60);  // long enough for the resting ball to fall asleep
    ContactRecorder::records().clear();
    (c.resizeBall ? ball : gate).transform().setLocalScale(c.scale);
    frames(3);
    if (c.stillInside) {
        EXPECT_THAT(ContactRecorder::of("Gate"), ElementsAre("stay:Ball", "stay:Ball", "stay:Ball"));
    } else {
        EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("exit:Ball"));
    }
    EXPECT_TRUE(std::isfinite(rb.position().x) && std::isfinite(rb.position().y));
    EXPECT_TRUE(std::isfinite(ball.transform().position().x));
    // Back to the first size: inside again (a new enter only if it had left).
    (c.resizeBall ? ball : gate).transform().setLocalScale({1, 1, 1});
    ContactRecorder::records().clear();
    frames(1);
    EXPECT_THAT(ContactRecorder::of("Gate"), ElementsAre(c.stillInside ? "stay:Ball" : "enter:Ball"));
}

INSTANTIATE_TEST_SUITE_P(Scales, TriggerResizeTest,
                         ::testing::Values(Resize{"TriggerGrows", false, {2, 2, 1}, true},
                                           Resize{"TriggerShrinksAroundBall", false, {0.8f, 0.8f, 1}, true},
                                           Resize{"TriggerMirrored", false, {-1, 1, 1}, true},
                                           Resize{"BallGrows", true, {3, 3, 1}, true},
                                           Resize{"TriggerZeroScale", false, {0, 0, 0}, false},
                                           Resize{"TriggerFlattened", false, {0, 1, 1}, false},
                                           Resize{"BallZeroScale", true, {0, 0, 0}, false},
                                           Resize{"TriggerShrinksInsideBall", false, {0.1f, 0.1f, 1}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, TriggerShrinkingOffTheBallExits) {
    // The gate shrinks towards its own centre, away from the ball beside it: the contact ends.
    GameObject& gate = box("Gate", {0, 0}, {4, 4}, true);
    GameObject& ball = circle("Ball", {1, 0}, 0.2f);
    body(ball, BodyType::Dynamic);
    frames(2);
    gate.transform().setLocalScale({0.2f, 0.2f, 1});
    frames(1);
    EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("enter:Ball", "exit:Ball"));
}

TEST_F(TriggerTest, LayerMatrixFromCodeAndFromSceneSettings) {
    GameObject& gate = box("Gate", {0, 0}, {2, 2}, true);
    gate.setLayer(8);
    GameObject& ball = circle("Ball", {0, 0}, 0.5f);
    ball.setLayer(9);
    body(ball, BodyType::Dynamic);
    frames(2);
    EXPECT_EQ(ContactRecorder::count("Gate", "enter"), 1);
    Physics2D::ignoreLayerCollision(9, 8);
    EXPECT_TRUE(Physics2D::getIgnoreLayerCollision(8, 9));
    frames(2);
    EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("enter:Ball", "exit:Ball"));
    Physics2D::ignoreLayerCollision(8, 9, false);
    frames(1);
    EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("enter:Ball", "exit:Ball", "enter:Ball"));

    // A scene names its own ignored pairs; a solid ball falls through a floor of such a layer.
    writeAsset("scenes/ghost.json", R"({"settings": {"physics": {"ignoreLayers": [[3, 4]]}}, "objects": [
        {"name": "Floor", "layer": 3, "position": [0, -1, 0], "components": [{"type": "BoxCollider2D", "size": [10, 1]}]},
        {"name": "Ball", "layer": 4, "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.5}]}]})");
    engine->loadSceneNow("ghost");
    EXPECT_TRUE(world().layerCollisionIgnored(3, 4));
    EXPECT_FALSE(world().layerCollisionIgnored(8, 9));
    frames(50);
    EXPECT_LT(engine->find("Ball")->transform().position().y, -3);
}

// A layer changed while a contact goes on keeps that contact; contacts that begin later follow it.
TEST_F(TriggerTest, ALayerChangeAppliesToContactsThatBeginLater) {
    Physics2D::ignoreLayerCollision(8, 9);
    box("Gate", {0, 0}, {2, 2}, true).setLayer(8);
    GameObject& ball = circle("Ball", {0, 0}, 0.5f);
    body(ball, BodyType::Dynamic);
    frames(2);
    ball.setLayer(9);
    frames(2);
    EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("enter:Ball"));
    ball.transform().setPosition({10, 0, 0});
    frames(2);
    ball.transform().setPosition({0, 0, 0});
    frames(2);
    EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("enter:Ball", "exit:Ball"));
    ball.setLayer(0);
    ball.transform().setPosition({0, 0.5f, 0});
    frames(2);
    EXPECT_THAT(ContactRecorder::of("Gate", false), ElementsAre("enter:Ball", "exit:Ball", "enter:Ball"));
}

TEST_F(TriggerTest, CollisionEnterOnceWithNormalsFacingEachReceiver) {
    GameObject& floor = box("Floor", {0, -1}, {10, 1});
    GameObject& ball = circle("Ball", {0, 1}, 0.5f);
    Rigidbody2D& rb = body(ball, BodyType::Dynamic, true);
    frames(100);
    EXPECT_THAT(ContactRecorder::of("Ball"), ElementsAre("collide:Floor"));
    EXPECT_THAT(ContactRecorder::of("Floor"), ElementsAre("collide:Ball"));
    const Collision2D& seenByBall = ball.getComponent<ContactRecorder>()->lastCollision;
    const Collision2D& seenByFloor = floor.getComponent<ContactRecorder>()->lastCollision;
    EXPECT_NEAR(seenByBall.normal.y, 1, 1e-4);
    EXPECT_NEAR(seenByFloor.normal.y, -1, 1e-4);
    EXPECT_EQ(seenByBall.otherCollider, ball.getComponent<Collider2D>());
    EXPECT_EQ(seenByBall.rigidbody, nullptr);
    EXPECT_EQ(seenByFloor.rigidbody, &rb);
    EXPECT_NEAR(seenByBall.point.y, -0.5, 0.05);
    EXPECT_LT(seenByBall.relativeVelocity.y, -1) << "the ball was falling onto the floor";
    EXPECT_NEAR(ball.transform().position().y, 0, 0.05) << "resting on the floor";

    // Growing the resting ball keeps the contact: no second enter.
    ball.transform().setLocalScale({1.2f, 1.2f, 1});
    frames(20);
    EXPECT_THAT(ContactRecorder::of("Ball"), ElementsAre("collide:Floor"));
}

}  // namespace
}  // namespace tumblet::test
