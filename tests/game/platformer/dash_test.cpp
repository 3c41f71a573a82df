// The gravity toggle and the dash.

#include "tests/game/platformer/HeroTest.h"

#include <cmath>

namespace hero_test {
namespace {

class Dash : public HeroTest {};

TEST_F(Dash, ToggleNegatesTheValuesMirrorsThePointAndKeepsItsSign) {
    steps(1);
    hold(Key::A);
    steps(2);
    release(Key::A);
    press(Key::Z, 2);
    EXPECT_TRUE(hero->changeZhongli);
    EXPECT_FLOAT_EQ(hero->jumpFoce, -12);
    EXPECT_FLOAT_EQ(hero->jumpErduanFoce, -9);
    EXPECT_FLOAT_EQ(hero->chongci, -8);
    EXPECT_FLOAT_EQ(hero->changdu, -0.2f);
    EXPECT_EQ(hero->shidian->localPosition(), (Vec3{0.3f, -0.6f, 0}));
    EXPECT_EQ(scale(), (Vec3{1, -1, 1}));  // a hero facing left now faces right
    EXPECT_LT(body->gravityScale(), 0);    // airborne under inverted gravity: -zhongli / 3
    EXPECT_FLOAT_EQ(body->gravityScale(), -1);
    hold(Key::A);
    steps(2);
    EXPECT_EQ(scale().y, -1);  // walking keeps the upside-down look
    EXPECT_EQ(hero->getIsLeftR(), 0);
    EXPECT_GT(hero->transform().position().y, 0.05f);  // falling upwards
}

TEST_F(Dash, TogglingTwiceRestoresTheAbsoluteValues) {
    hero->jumpFoce = -12;  // a level author's negative value comes back positive
    steps(1);
    press(Key::Z, 2);
    press(Key::Z, 2);
    EXPECT_FALSE(hero->changeZhongli);
    EXPECT_FLOAT_EQ(hero->jumpFoce, 12);
    EXPECT_FLOAT_EQ(hero->jumpErduanFoce, 9);
    EXPECT_FLOAT_EQ(hero->chongci, 8);
    EXPECT_FLOAT_EQ(hero->changdu, 0.2f);
    EXPECT_EQ(hero->shidian->localPosition(), (Vec3{0.3f, 0.6f, 0}));
    EXPECT_EQ(scale(), (Vec3{1, 1, 1}));
}

TEST_F(Dash, UpsideDownTheHeroStandsOnTheCeilingAndJumpsAwayFromIt) {
    addBlock("Ceiling", {0, 3.0f}, {40, 1});  // underside at y = 2.5
    steps(1);
    press(Key::Z, 60);
    EXPECT_TRUE(hero->isGround);
    EXPECT_NEAR(hero->transform().position().y, 2.5f, 0.05f);
    EXPECT_FLOAT_EQ(body->gravityScale(), -3);  // standing: -zhongli
    press(Key::Space, 2);
    EXPECT_LT(velocity().y, -5);
    steps(80);
    EXPECT_TRUE(hero->isGround);
    EXPECT_NEAR(hero->transform().position().y, 2.5f, 0.05f);
}

TEST_F(Dash, StartVelocityAndImpulse) {
    struct Case {
        const char* name;
        float playerSc;
        Key walk;        // a step of walking first, or Space for none
        float expected;  // velocity just after the press (before drag)
    };
    const Case cases[] = {
        {"right at scale 1", 1, Key::D, 1.5f + 8},
        {"left at scale 1", 1, Key::A, -1.5f - 8},
        {"before any walking: towards +x", 1, Key::Space, 1.5f + 8},
        {"right at scale 2: start velocity -1.5", 2, Key::D, -1.5f + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        hero->playerSc = c.playerSc;
        steps(1);
        if (c.walk != Key::Space) {
            hold(c.walk);
            steps(1);
            release(c.walk);
            steps(1);
        }
        press(Key::C, 1);
        EXPECT_TRUE(hero->isChongci);
        EXPECT_NEAR(velocity().x, c.expected / 1.02f, 0.05f);  // one step at drag 1
        EXPECT_FLOAT_EQ(body->gravityScale(), 0);
        EXPECT_FLOAT_EQ(body->drag(), 1);
    }
}

TEST_F(Dash, UpsideDownTheFirstDashPushesTowardsMinusX) {
    steps(1);
    press(Key::Z, 2);
    press(Key::LeftShift, 1);
    EXPECT_NEAR(velocity().x, (1.5f - 8) / 1.02f, 0.05f);
}

TEST_F(Dash, AGroundDashEndsAfterItsTime) {
    steps(1);
    press(Key::C, 1);
    ASSERT_TRUE(hero->isChongci);
    EXPECT_EQ(hero->getZChongci(), ChongciMeiju::dishang);
    hold(Key::A);
    steps(11);  // 0.24 s: walking, Space, Z and C are refused
    press(Key::Space, 1);
    press(Key::Z, 1);
    EXPECT_TRUE(hero->isChongci);
    EXPECT_FALSE(hero->changeZhongli);
    EXPECT_GT(velocity().x, 0);
    steps(1);
    EXPECT_TRUE(hero->isChongci);  // 0.28 s
    steps(1);
    EXPECT_FALSE(hero->isChongci);  // 0.3 s
    EXPECT_FLOAT_EQ(body->gravityScale(), hero->zhongli);
    steps(5);
    EXPECT_LT(velocity().x, 0);  // walking again
}

TEST_F(Dash, AnAirDashLastsUntilLanding) {
    hero->transform().setPosition({0, 2, 0});
    steps(1);
    press(Key::C, 1);
    EXPECT_EQ(hero->getZChongci(), ChongciMeiju::tianshang);
    steps(20);  // past its 0.3 s, still in the air
    ASSERT_FALSE(hero->isGround);
    EXPECT_TRUE(hero->isChongci);
    for (int i = 0; i < 100 && !hero->isGround; ++i) steps(1);
    ASSERT_TRUE(hero->isGround);
    EXPECT_FALSE(hero->isChongci);
}

TEST_F(Dash, AGroundDashAfterAShortAirDashEndsWhenTheAirDashsWaitRunsOut) {
    hero->transform().setPosition({0, 0.15f, 0});
    steps(1);
    ASSERT_FALSE(hero->isGround);
    press(Key::C, 1);
    ASSERT_EQ(hero->getZChongci(), ChongciMeiju::tianshang);
    int landed = 0;
    for (; landed < 14 && hero->isChongci; ++landed) steps(1);
    ASSERT_FALSE(hero->isChongci) << "the air dash should land within its 0.3 s";
    press(Key::C, 1);  // a ground dash, 0.3 s of its own
    ASSERT_TRUE(hero->isChongci);
    ASSERT_EQ(hero->getZChongci(), ChongciMeiju::dishang);
    steps(14 - landed - 1);
    EXPECT_TRUE(hero->isChongci);
    steps(1);  // the first dash's wait runs out: 0.3 s after it began
    EXPECT_FALSE(hero->isChongci);
}

}  // namespace
}  // namespace hero_test
