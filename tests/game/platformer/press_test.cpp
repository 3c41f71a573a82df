// Presses read inside physics steps act once per press at any frame rate, and a press in a frame
// that runs no physics step is kept for the next one; two fingers work the pad at once.

#include "tests/game/platformer/HeroTest.h"

#include "engine/ui/UiSystem.h"

namespace hero_test {
namespace {

class Presses : public HeroTest {};

TEST_F(Presses, EachPressActsOnceAtFramesOfTwoSteps) {
    frames(1, 0.04);
    press(Key::Z);  // frames of 0.04 s: two physics steps each
    frames(1, 0.04);
    EXPECT_TRUE(hero->changeZhongli);
    press(Key::Z);
    frames(1, 0.04);
    EXPECT_FALSE(hero->changeZhongli);
    frames(40, 0.04);  // back on the floor
    ASSERT_TRUE(hero->isGround);

    for (Key dash : {Key::C, Key::LeftShift}) {
        SCOPED_TRACE(keyName(dash));
        script->key(nextFrame(), dash, true);
        script->key(nextFrame() + 1, dash, false);
        frames(2, 0.04);
        EXPECT_TRUE(hero->isChongci);
        frames(7, 0.04);  // 0.32 s after the press: a single dash is over
        EXPECT_FALSE(hero->isChongci);
    }

    script->key(nextFrame(), Key::J, true);
    script->key(nextFrame() + 1, Key::J, false);
    frames(2, 0.04);
    EXPECT_EQ(atk->lianji, 1);
    atk->quxiaoAtk();
    frames(2, 0.04);
    EXPECT_EQ(atk->lianji, 1);  // the same press did not attack again
}

TEST_F(Presses, AJPressInAFrameWithoutAPhysicsStepStillAttacks) {
    frames(1, 0.02);
    script->key(nextFrame(), Key::J, true);
    frames(1, 0.005);  // no physics step
    script->key(nextFrame(), Key::J, false);
    EXPECT_FALSE(atk->isAtk);
    frames(1, 0.005);  // still none
    frames(2, 0.005);  // the accumulator reaches a step: the press is acted on now
    EXPECT_TRUE(atk->isAtk);
    EXPECT_EQ(atk->lianji, 1);
}

class PadFingers : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        writeAsset("scenes/pad.json", R"({
            "settings": {"referenceResolution": [1920, 1080]},
            "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "Pad", "components": [{"type": "AnjianManager"}], "children": [
                {"name": "Right", "components": [
                  {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [300, 200], "sizeDelta": [150, 150]},
                  {"type": "Image", "raycastTarget": true},
                  {"type": "PointerBindings",
                   "onPress": [{"target": "Canvas/Pad", "component": "AnjianManager", "method": "right"}],
                   "onRelease": [{"target": "Canvas/Pad", "component": "AnjianManager", "method": "guanbiChangan"}]}]},
                {"name": "Jump", "components": [
                  {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-200, 200], "sizeDelta": [150, 150]},
                  {"type": "Image", "raycastTarget": true},
                  {"type": "PointerBindings", "onPress": [{"target": "Canvas/Pad", "component": "AnjianManager", "method": "jump"}]}]}]}]}]})");
    }
};

TEST_F(PadFingers, OneFingerWalksWhileAnotherJumps) {
    engine->setScreenSize({1920, 1080});
    // The pad's scene joins the hero's (kept objects stay; the hero is made again here).
    for (GameObject* root : engine->roots()) engine->keep(*root);
    engine->loadSceneNow("pad");
    auto& pad = *at("Canvas/Pad").getComponent<AnjianManager>();
    pad.tran = hero;
    engine->module<UiSystem>().layout();
    const Vec2 right = at("Canvas/Pad/Right").transform().position().xy();
    const Vec2 jump = at("Canvas/Pad/Jump").transform().position().xy();
    steps(1);
    script->pointer(nextFrame(), PointerAction::Down, right, 0);
    steps(10);
    EXPECT_GT(velocity().x, 3);
    script->pointer(nextFrame(), PointerAction::Down, jump, 1);
    script->pointer(nextFrame() + 1, PointerAction::Up, std::nullopt, 1);
    steps(3);
    EXPECT_GT(velocity().y, 5);  // the second finger jumped
    steps(3);
    EXPECT_GT(velocity().x, 3);  // the first still walks
    EXPECT_TRUE(pad.changan);
    script->pointer(nextFrame(), PointerAction::Up, std::nullopt, 0);
    steps(1);
    EXPECT_FALSE(pad.changan);
}

}  // namespace
}  // namespace hero_test
