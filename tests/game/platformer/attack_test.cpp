// The combo attack, the hit-stop and the screen shake.

#include "tests/game/platformer/HeroTest.h"

namespace hero_test {
namespace {

class Attack : public HeroTest {
protected:
    /// A J press, then the attack's end as its animation calls it.
    int attackAndEnd() {
        press(Key::J, 2);
        EXPECT_TRUE(atk->isAtk);
        const int combo = animator->getInteger("combo");
        atk->quxiaoAtk();
        return combo;
    }
};

TEST_F(Attack, CombosCountOneTwoThreeOneWithinTheWindow) {
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(attackAndEnd());
        steps(25);  // half a second between attacks
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(atk->lianji, 1);
}

TEST_F(Attack, TheSwingsEndTheAttackThroughTheirEvent) {
    press(Key::J, 3);
    EXPECT_TRUE(animator->isInState("atk1"));
    EXPECT_TRUE(atk->isAtk);
    frames(15);  // the swing's 0.3 s
    EXPECT_FALSE(atk->isAtk);
    press(Key::J, 3);
    EXPECT_TRUE(animator->isInState("atk2"));
}

TEST_F(Attack, LeavingTheAttackStatesWithoutTheEventEndsTheAttack) {
    press(Key::J, 3);
    ASSERT_TRUE(animator->isInState("atk1"));
    animator->play("idle");  // cut short: the end event never fires
    frames(2);
    EXPECT_FALSE(atk->isAtk);
    hold(Key::D);
    steps(5);
    EXPECT_GT(velocity().x, 3);  // the hero walks again
}

TEST_F(Attack, AnAttackAfterTheWindowStartsTheComboAgain) {
    attackAndEnd();
    attackAndEnd();
    steps(99);  // 2 s after the second attack (pressed 2 frames ago)
    EXPECT_EQ(atk->lianji, 0);
    EXPECT_EQ(atk->timer, 0);
    EXPECT_EQ(attackAndEnd(), 1);
}

TEST_F(Attack, APressDuringAnAttackChangesNothing) {
    press(Key::J, 2);
    steps(10);
    const float timer = atk->timer;
    press(Key::J, 2);
    EXPECT_EQ(atk->lianji, 1);
    EXPECT_NEAR(atk->timer, timer - 0.04f, 1e-4f);  // only counted down
}

TEST_F(Attack, NotAllowedMeansNoAttackAndAStoppedWindow) {
    attackAndEnd();
    atk->isYunxuAtk = false;
    const float timer = atk->timer;
    press(Key::J, 10);
    EXPECT_FALSE(atk->isAtk);
    EXPECT_FLOAT_EQ(atk->timer, timer);
}

TEST_F(Attack, ADashDuringAnAttackEndsItAndRestartsTheCombo) {
    attackAndEnd();
    press(Key::J, 2);
    ASSERT_TRUE(atk->isAtk);
    ASSERT_EQ(atk->lianji, 2);
    press(Key::C, 2);
    EXPECT_TRUE(hero->isChongci);
    EXPECT_FALSE(atk->isAtk);
    EXPECT_EQ(atk->lianji, 0);
    EXPECT_TRUE(animator->isInState("roll"));
    steps(20);  // the dash is over: the hero walks again
    hold(Key::D);
    steps(5);
    EXPECT_GT(velocity().x, 3);
    release(Key::D);
    EXPECT_EQ(attackAndEnd(), 1);
}

TEST_F(Attack, OverlappingHitStopsRestoreFullSpeedWhenTheFirstEnds) {
    sceneFx->tingdunGji(3);  // 0.05 s of real time
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
    frames(3, 0.01);
    sceneFx->tingdunGji(3);  // 0.03 s later: waits until 0.08 s
    frames(2, 0.01);         // 0.05 s: the first ends
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    frames(4, 0.01);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(Attack, AHitStopLeavesAScaleSetMeanwhileAlone) {
    sceneFx->tingdunGji(3);
    frames(1, 0.01);
    Time::setTimeScale(0);  // a pause layer opens
    frames(10, 0.01);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
}

TEST_F(Attack, FullSpeedComesBackWhenTheManagerGoesAwayDuringAHitStop) {
    sceneFx->tingdunGji(30);  // half a second
    frames(2, 0.01);
    engine->destroy(sceneFx->gameObject());
    frames(1, 0.01);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(Attack, AReloadDuringAHitStopRunsTheNewSceneAtFullSpeed) {
    writeAsset("scenes/fx.json", R"({"objects": [{"name": "HitFx", "components": [{"type": "PlayerAtkSceneManager"}]}]})");
    engine->loadSceneNow("fx");
    frames(1);
    PlayerAtkSceneManager::instance->tingdunGji(30);
    frames(2, 0.01);
    engine->reloadScene();
    frames(60, 0.01);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(Attack, AShakeMovesTheCameraForItsTimeAndIgnoresASecondCall) {
    const Vec3 start = camera->transform().position();
    sceneFx->zhendongGji(0.1f, 0.5f);
    EXPECT_TRUE(sceneFx->getIsZhendong());
    EXPECT_LE((camera->transform().position() - start).length(), 0.5f + 1e-4f);
    sceneFx->zhendongGji(5, 3);  // dropped
    frames(4, 0.02);
    EXPECT_LE((camera->transform().position() - start).length(), 0.5f + 1e-4f);
    frames(2, 0.02);
    EXPECT_FALSE(sceneFx->getIsZhendong());
    const Vec3 last = camera->transform().position();
    frames(3, 0.02);
    EXPECT_EQ(camera->transform().position(), last);  // not put back, and no second shake
}

TEST_F(Attack, AShakeOfNoTimeLeavesTheCameraAlone) {
    const Vec3 start = camera->transform().position();
    sceneFx->zhendongGji(0, 1);
    EXPECT_FALSE(sceneFx->getIsZhendong());
    frames(2);
    EXPECT_EQ(camera->transform().position(), start);
}

TEST_F(Attack, AShakeDuringAHitStopCountsScaledTime) {
    sceneFx->tingdunGji(60);  // one real second at 0.2
    sceneFx->zhendongGji(0.05f, 0.2f);
    frames(20, 0.01);  // 0.2 s real, 0.04 s scaled
    EXPECT_TRUE(sceneFx->getIsZhendong());
    frames(10, 0.01);
    EXPECT_FALSE(sceneFx->getIsZhendong());
}

}  // namespace
}  // namespace hero_test
