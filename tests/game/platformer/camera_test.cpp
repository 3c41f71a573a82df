// The side-view camera: follow, zoom and the camera zones.

#include "tests/game/platformer/HeroTest.h"

#include "engine/physics/CircleCollider2D.h"
#include "game/boxdrop/CameraPmManager.h"
#include "game/platformer/hero/XiangjiMove.h"

namespace hero_test {
namespace {

// Drives the fixture's side-view camera frame by frame and checks where it ends up: how it closes
// on a target, how V widens and X narrows the orthographic size, and how a trigger zone retargets
// a separate follow camera. The fixture leaves trgger unset, so the follow and zoom cases set it
// first. A zoom press starts a run of steps spread over later frames, so two runs can overlap and
// the frames given after a press decide how much of it shows.
class CameraFollow : public HeroTest {
protected:
    float size() const { return camera->orthographicSize(); }
};

TEST_F(CameraFollow, CoversItsFractionOfTheWayEachFrame) {
    GameObject& target = engine->createObject("Target");
    target.transform().setPosition({4, 0, 0});
    cameraManager->trgger = target.transform();
    cameraManager->x = 0;
    cameraManager->y = 0;
    cameraManager->speed = 0.5f;
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i) {
        frames(1);
        xs.push_back(camera->transform().position().x);
    }
    // At speed 0.5 half the remaining gap closes per frame: 4 leaves 2, then 1, then 0.5.
    EXPECT_NEAR(xs[0], 2, 1e-4f);
    EXPECT_NEAR(xs[1], 3, 1e-4f);
    EXPECT_NEAR(xs[2], 3.5f, 1e-4f);
    EXPECT_FLOAT_EQ(camera->transform().position().z, -10);
}

TEST_F(CameraFollow, WithoutATargetNeitherFollowsNorZooms) {
    press(Key::V, 30);
    press(Key::X, 30);
    EXPECT_FLOAT_EQ(size(), 5);
    EXPECT_EQ(camera->transform().position(), (Vec3{0, 0, -10}));
}

TEST_F(CameraFollow, ZoomStepsAreClampedAndVUndoesXInsideTheRange) {
    cameraManager->trgger = hero->transform();
    cameraManager->juli = 0.2f;
    cameraManager->minSize = 2;
    cameraManager->maxSize = 8;
    // A full press is ten steps of juli, here 2 units. Two frames leave V's run unfinished when X
    // starts, and the opposite steps cancel because the size stays between 2 and 8.
    press(Key::V, 2);
    press(Key::X, 30);  // within 0.3 s of V: both run, the size ends where it began
    EXPECT_NEAR(size(), 5, 1e-4f);
    press(Key::X, 30);
    EXPECT_NEAR(size(), 3, 1e-4f);
    press(Key::X, 30);
    // Ten steps down from 3 would reach 1, so minSize holds the size at 2.
    EXPECT_NEAR(size(), 2, 1e-4f);  // the lower bound
    press(Key::V, 30);
    press(Key::V, 30);
    press(Key::V, 30);
    EXPECT_NEAR(size(), 8, 1e-4f);  // the upper bound
}

TEST_F(CameraFollow, ZoomStepsComeOneWaitApart) {
    cameraManager->trgger = hero->transform();
    press(Key::V, 1);
    EXPECT_NEAR(size(), 6, 1e-4f);  // the first step at once
    frames(1, 0.03);
    EXPECT_NEAR(size(), 7, 1e-4f);
    frames(8, 0.03);
    // Steps one, two and these eight make ten; the frames after them must add nothing.
    EXPECT_NEAR(size(), 15, 1e-4f);
    frames(3, 0.03);
    EXPECT_NEAR(size(), 15, 1e-4f);
    cameraManager->huigui();  // player unset: following stops
    EXPECT_FALSE(cameraManager->trgger);
}

TEST_F(CameraFollow, AZoneRetargetsTheFollowCameraOnlyForThePlayer) {
    auto& follow = engine->createObject("Follow").addComponent<CameraPmManager>();
    GameObject& zone = engine->createObject("Zone");
    zone.transform().setPosition({3, 1.5f, 0});
    auto& area = zone.addComponent<BoxCollider2D>();
    area.setSize({1, 3});
    area.setIsTrigger(true);
    zone.addComponent<XiangjiMove>();
    GameObject& other = engine->createObject("Crate");
    other.transform().setPosition({-3, 2.5f, 0});  // above the hero
    // Kinematic, so gravity does not pull it down onto the hero on its way across.
    other.addComponent<Rigidbody2D>().setBodyType(BodyType::Kinematic);
    other.addComponent<CircleCollider2D>().setRadius(0.2f);
    steps(1);
    body->setVelocity({0, 0});
    auto& otherBody = *other.getComponent<Rigidbody2D>();
    otherBody.setVelocity({10, 0});  // the crate passes through the zone
    steps(60);
    EXPECT_FALSE(follow.mubiao);
    hold(Key::D);  // the hero walks into it
    steps(60);
    EXPECT_EQ(follow.mubiao.get(), &zone.transform());
}

}  // namespace
}  // namespace hero_test
