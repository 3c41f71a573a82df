// The on-screen pad and the animation and trail managers.

#include "tests/game/platformer/HeroTest.h"

#include "engine/net/NetworkView.h"

#include <functional>

namespace hero_test {
namespace {

// Calls the on-screen pad's button methods directly, with no UI, and checks what they do to the
// hero. The Pad fixture ties one manager to the hero that HeroTest builds; its tests press by
// calling a method, run physics steps, then read velocity, position or the jump count. The tests
// under Driver use the plain HeroTest fixture for the animator parameters, the combo reset and the
// trail pieces.
class Pad : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        pad = &engine->createObject("Pad").addComponent<AnjianManager>();
        pad->tran = hero;
        steps(1);
    }
    AnjianManager* pad = nullptr;
};

TEST_F(Pad, OnlyTheExactNamesLeftAndRightWalk) {
    struct Case {
        const char* name;
        std::function<void(AnjianManager&)> press;
        float direction;  // -1 left, 0 none, 1 right
    };
    const Case cases[] = {
        {"left", [](AnjianManager& p) { p.left(); }, -1},
        {"right", [](AnjianManager& p) { p.right(); }, 1},
        {"top", [](AnjianManager& p) { p.top(); }, 0},
        {"bottom", [](AnjianManager& p) { p.bottom(); }, 0},
        {"youshang", [](AnjianManager& p) { p.youshang(); }, 0},
        {"zuoshang", [](AnjianManager& p) { p.zuoshang(); }, 0},
        {"youxia", [](AnjianManager& p) { p.youxia(); }, 0},
        {"zuoxia", [](AnjianManager& p) { p.zuoxia(); }, 0},
        {"Left in another case",
         [](AnjianManager& p) {
             // Starts a hold without choosing a direction, so the name written next is the one the
             // walking goes by.
             p.dakaiChangan();
             p.leix = "Left";
         },
         0},
        {"held before any direction: xx", [](AnjianManager& p) { p.dakaiChangan(); }, 0},
        {"empty name",
         [](AnjianManager& p) {
             p.dakaiChangan();
             p.leix = "";
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One hero serves every case, so the distance walked in one would otherwise count in the
        // next.
        hero->transform().setPosition({0, 0, 0});
        body->setVelocity({0, 0});
        // A release keeps the last name: without this, the bare hold case would run with "Left"
        // from the case before it.
        pad->leix = "xx";
        c.press(*pad);
        EXPECT_TRUE(pad->changan);
        steps(10);
        const float x = hero->transform().position().x;
        if (c.direction == 0) EXPECT_NEAR(x, 0, 1e-4f);
        else EXPECT_GT(x * c.direction, 0.3f);
        // Ends the hold, so that the next case's changan check can't pass on a leftover press.
        pad->guanbiChangan();
    }
}

TEST_F(Pad, ReleasingTheButtonStopsTheWalkingAndKeepsTheName) {
    pad->right();
    steps(10);
    EXPECT_GT(velocity().x, 3);
    pad->guanbiChangan();
    steps(20);
    EXPECT_LT(velocity().x, 0.2f);  // slowed by the standing drag
    EXPECT_EQ(pad->leix, "right");
    pad->dakaiChangan();  // resumes that direction
    steps(5);
    EXPECT_GT(velocity().x, 3);
}

TEST_F(Pad, TheJumpButtonReArmsAfterPointThreeSeconds) {
    // With this set an air jump is left after the ground jump: the count reads 1 until it is
    // spent, then 0.
    hero->isduoduan = true;
    pad->jump();
    EXPECT_GT(velocity().y, 11);
    steps(3);
    pad->jump();  // blocked: the air jump is not spent
    EXPECT_EQ(hero->getJumpCishu(), 1);
    steps(10);  // 0.26 s since the first press
    pad->jump();
    EXPECT_EQ(hero->getJumpCishu(), 1);
    steps(4);  // 0.34 s: re-armed (0.3 s plus a frame)
    // The blocked presses don't restart the wait: counted from the one at 0.26 s, only 0.08 s
    // would have passed by now.
    EXPECT_FALSE(pad->getIsClick());
    EXPECT_FLOAT_EQ(pad->getPreTime(), 0.3f);
    pad->jump();
    EXPECT_EQ(hero->getJumpCishu(), 0);
}

TEST_F(Pad, TheJumpButtonPassesTheHerosCurrentJumpSpeed) {
    addBlock("Ceiling", {0, 3.0f}, {40, 1});
    press(Key::Z, 60);
    ASSERT_TRUE(hero->isGround);
    // Z has turned gravity over and the hero stands on the ceiling, so its jump speed is negative;
    // a pad holding a fixed upward speed would fail here.
    pad->jump();
    EXPECT_FLOAT_EQ(velocity().y, -12);
}

TEST_F(Pad, APadDrivingACopyAnotherPlayerOwnsDoesNothing) {
    hero->gameObject().addComponent<NetworkView>().ownerId = 2;
    pad->right();
    pad->jump();
    steps(10);
    EXPECT_NEAR(hero->transform().position().x, 0, 1e-4f);
    // Ten steps are 0.2 s, inside the 0.3 s wait, so an accepted jump press would still read true.
    EXPECT_FALSE(pad->getIsClick());
}

using Driver = HeroTest;

TEST_F(Driver, SpeedIsOneAboveOnePointOneFiveAndJumpFollowsTheAirborneFlag) {
    struct Case {
        float vx;
        int speed;
    };
    // The limit itself still counts as standing, and the sign of the velocity doesn't matter.
    const Case cases[] = {{0.15f, 0}, {-0.15f, 0}, {0.16f, 1}, {-0.16f, 1}, {0, 0}};
    body->setBodyType(BodyType::Kinematic);  // keeps its velocity between frames
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx);
        body->setVelocity({c.vx, 0});
        frames(1, 0.001);
        EXPECT_EQ(animator->getInteger("speed"), c.speed);
    }
    hero->transform().setPosition({0, 3, 0});  // standing still in the air
    body->setVelocity({0, 0});
    frames(2, 0.001);  // the driver reads the flag of the last ground check
    EXPECT_EQ(animator->getInteger("speed"), 0);
    EXPECT_TRUE(animator->getBool("jump"));
}

TEST_F(Driver, TheDashRollResetsTheComboMidCombo) {
    atk->lianji = 2;
    atk->timer = 1;
    // No frame runs before the check, so the reset has to come from this call and not from the
    // combo timing out.
    driver->chongciPlay();
    EXPECT_EQ(atk->lianji, 0);
}

TEST_F(Driver, TrailPiecesSwitchTogether) {
    trail->openTuowei();  // empty list: nothing happens
    GameObject& a = engine->createObject("TrailA");
    GameObject& b = engine->createObject("TrailB");
    // One piece on and one off: opening must set both on, where flipping each would turn the first
    // off.
    b.setActive(false);
    trail->tuoweiList.add(a);
    trail->tuoweiList.add(b);
    trail->openTuowei();
    EXPECT_TRUE(a.activeSelf() && b.activeSelf());
    trail->guilingTuowei();
    EXPECT_FALSE(a.activeSelf() || b.activeSelf());
    EXPECT_EQ(PlayerWeibaManager::instance.get(), trail);
    EXPECT_TRUE(trail->weibaList.empty());
}

}  // namespace
}  // namespace hero_test
