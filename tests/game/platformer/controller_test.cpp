// The hero's controller: ground check, walking, jumping, and the copy another player owns.

#include "tests/game/platformer/HeroTest.h"

#include "engine/net/NetworkView.h"
#include "engine/net/RoomService.h"

#include <cmath>

namespace hero_test {
namespace {

class Controller : public HeroTest {};

TEST_F(Controller, StandsWhenEitherFootRayFindsGround) {
    struct Case {
        const char* name;
        float heroX;  // the floor ends at x = 20 (its half width)
        bool ground;
    };
    const Case cases[] = {
        {"both feet on the floor", 0, true},
        {"only the left foot over the floor", 20.1f, true},
        {"both feet past the edge", 20.4f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->transform().setPosition({c.heroX, 0, 0});
        body->setVelocity({0, 0});
        frames(1, 0.001);  // no physics step: the hero stays where it was put
        EXPECT_EQ(hero->isGround, c.ground);
        EXPECT_EQ(hero->isJumps, !c.ground);
        EXPECT_FLOAT_EQ(body->gravityScale(), c.ground ? hero->zhongli : hero->zhongli / 3);
        EXPECT_FLOAT_EQ(body->drag(), c.ground ? hero->lineZuli : 1);
    }
}

TEST_F(Controller, EmptyMaskNeverFindsGroundNorRefillsAirJumps) {
    hero->layer = LayerMask();
    hero->isduoduan = true;
    steps(2);
    EXPECT_FALSE(hero->isGround);
    EXPECT_TRUE(hero->isJumps);
    EXPECT_FLOAT_EQ(body->gravityScale(), 1.0f);  // zhongli / 3
    EXPECT_FLOAT_EQ(body->drag(), 1);
    press(Key::Space, 2);  // the one air jump
    EXPECT_EQ(hero->getJumpCishu(), 0);
    steps(30);  // back on the floor, still airborne to the empty mask
    EXPECT_EQ(hero->getJumpCishu(), 0);
}

TEST_F(Controller, BothWalkingKeysWalkLeft) {
    steps(1);
    hold(Key::A);
    hold(Key::D);
    steps(10);
    EXPECT_LT(velocity().x, -3.5f);
    EXPECT_LT(scale().x, 0);
    EXPECT_EQ(hero->getIsLeftR(), 1);
}

TEST_F(Controller, WalksAboutFourUnitsASecond) {
    steps(1);
    hold(Key::D);
    steps(10);
    const float x0 = hero->transform().position().x;
    steps(50);
    EXPECT_NEAR(hero->transform().position().x - x0, 4.0f, 0.3f);
    EXPECT_EQ(scale(), (Vec3{1, 1, 0}));
}

TEST_F(Controller, DuringAnAttackTurnsButKeepsItsVelocity) {
    steps(1);
    hold(Key::D);
    steps(10);
    atk->isAtk = true;
    body->setDrag(0);
    hero->lineZuli = 0;  // nothing slows the hero: the velocity shows whether walking set it
    const float vx = velocity().x;
    release(Key::D);
    hold(Key::A);
    steps(1);
    EXPECT_LT(scale().x, 0);
    EXPECT_NEAR(velocity().x, vx, 1e-4f);
}

TEST_F(Controller, JumpIsBufferedToTheNextPhysicsStepAndZeroesTheSidewaysVelocity) {
    steps(1);
    hold(Key::D);
    steps(10);
    ASSERT_GT(velocity().x, 3);
    release(Key::D);
    script->key(nextFrame(), Key::Space, true);
    frames(1, 0.01);  // no physics step this frame: the request waits
    EXPECT_TRUE(hero->jumePre);
    EXPECT_NEAR(velocity().y, 0, 1e-3f);
    frames(1, 0.01);  // the next step carries it out
    EXPECT_FALSE(hero->jumePre);
    EXPECT_GT(velocity().y, 5);
    EXPECT_FLOAT_EQ(velocity().x, 0);
    hold(Key::D);  // a held key walks again at the next step
    steps(1);
    EXPECT_GT(velocity().x, 3);
}

TEST_F(Controller, JumpsAboutThreeUnitsHigh) {
    steps(1);
    press(Key::Space, 1);
    float top = 0;
    for (int i = 0; i < 80; ++i) {
        steps(1);
        top = std::max(top, hero->transform().position().y);
    }
    EXPECT_NEAR(top, 3.0f, 0.35f);
    EXPECT_TRUE(hero->isGround);
}

TEST_F(Controller, AirJumpsCountDownAndRefillOnLanding) {
    hero->isduoduan = true;
    hero->cishu = 1;
    steps(1);
    press(Key::Space, 10);
    ASSERT_FALSE(hero->isGround);
    press(Key::Space, 2);
    EXPECT_EQ(hero->getJumpCishu(), 0);
    EXPECT_GT(velocity().y, 4);
    const float vy = velocity().y;
    press(Key::Space, 1);  // none left: nothing happens
    EXPECT_LT(velocity().y, vy);
    steps(120);
    EXPECT_TRUE(hero->isGround);
    EXPECT_EQ(hero->getJumpCishu(), 1);
}

TEST_F(Controller, ACopyAnotherPlayerOwnsIgnoresLocalKeys) {
    // A copy of the hero that player 2 owns, made the way the room service makes one: its network
    // view is in place before its creation hooks run.
    GameObject& copy = engine->createObject("PlayerSp(Clone)");
    copy.setActive(false);
    copy.transform().setPosition({5, 0, 0});
    copy.addComponent<NetworkView>().ownerId = 2;
    auto& copyBody = copy.addComponent<Rigidbody2D>();
    copy.addComponent<BoxCollider2D>().setOffset({0, 0.5f});
    auto& copyHero = copy.addComponent<PlayerContorl>();
    copyHero.rid = copyBody;
    copyHero.layer = LayerMask::only(kGroundLayer);
    copyHero.changdu = 0.2f;
    auto& copyAtk = copy.addComponent<PlayerAtkManager>();
    copyAtk.an = animator;
    auto& copyDriver = copy.addComponent<PlayerAnimatornContorl>();
    copyDriver.an = animator;
    copy.setActive(true);
    EXPECT_EQ(PlayerContorl::instance.get(), hero);
    EXPECT_EQ(PlayerAtkManager::instance.get(), atk);
    EXPECT_EQ(PlayerAnimatornContorl::instance.get(), driver);

    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "disconnected");
        RoomService::setConnected(connected);
        const float before = copy.transform().position().x;
        hold(Key::D);
        steps(20);
        release(Key::D);
        press(Key::Space, 2);
        press(Key::J, 2);
        EXPECT_NEAR(copy.transform().position().x, before, 1e-4f);
        EXPECT_FALSE(copyHero.jumePre);
        EXPECT_FALSE(copyHero.isGround);  // its ground check never runs
        EXPECT_FALSE(copyAtk.isAtk);
        EXPECT_GT(hero->transform().position().x, 0.5f);  // the local hero did walk
    }
}

TEST_F(Controller, OwnershipFollowsThePlayerNumber) {
    struct Case {
        const char* name;
        int owner;
        bool connected, master;
        bool mine;
    };
    const Case cases[] = {
        {"own view, offline", 1, false, false, true},
        {"own view, connected", 1, true, false, true},
        {"another player's view, offline", 2, false, false, false},
        {"another player's view, connected", 2, true, true, false},
        {"room object, offline", 0, false, false, true},
        {"room object, connected, not master", 0, true, false, false},
        {"room object, connected, master", 0, true, true, true},
    };
    auto& view = engine->createObject("Viewed").addComponent<NetworkView>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.ownerId = c.owner;
        RoomService::setConnected(c.connected);
        RoomService::setMasterClient(c.master);
        EXPECT_EQ(view.isMine(), c.mine);
        EXPECT_EQ(NetworkView::ownedByOther(view.gameObject()), !c.mine);
    }
    EXPECT_FALSE(NetworkView::ownedByOther(hero->gameObject()));  // no view at all
}

}  // namespace
}  // namespace hero_test
