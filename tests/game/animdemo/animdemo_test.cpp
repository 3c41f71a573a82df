// The animation demo scene: its critters come from the tile map and play their controllers; J (or
// the left touch button) makes the slimes jump, K (or the right one) makes the birds dive.

#include "tests/support/EngineTest.h"

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"

namespace tumblet::test {
namespace {

// Loads the animdemo scene and checks how its critters' controllers react. The tests let frames
// pass or feed input, by scripted keys or by clicks on the canvas buttons, and then compare the
// animator's state name with the sprite or height of the critter's Body child. Three frames run
// after the load, so each test starts with critters that are already playing.
class AnimDemo : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->loadSceneNow("animdemo");
        frames(3);
    }
    // The component is dereferenced unchecked, so the path must name an object that carries an
    // Animator.
    Animator& animator(const std::string& path) { return *at(path).getComponent<Animator>(); }
};

TEST_F(AnimDemo, CrittersFromTheMapPlayTheirSheetFrames) {
    EXPECT_EQ(animator("Level/Critters/Slime").currentStateName(), "idle");
    EXPECT_EQ(animator("Level/Critters/Bird").currentStateName(), "fly");
    auto* body = at("Level/Critters/Bird/Body").getComponent<SpriteRenderer>();
    // A copy of the name is kept, because the same renderer is read again after its sprite has
    // changed.
    const std::string before = body->sprite.name();
    frames(7);  // 0.14 s: the next flap frame
    EXPECT_NE(body->sprite.name(), before);
    EXPECT_EQ(body->sprite.asset()->kind, SpriteAsset::Kind::Cell);
}

TEST_F(AnimDemo, TheJKeyMakesEverySlimeJumpAndLand) {
    // Scripted keys are filed by frame number. The press falls on the first frame that frames(15)
    // runs and the release on the second.
    const int next = engine->time().frameCount + 1;
    script->key(next, Key::J, true);
    script->key(next + 1, Key::J, false);
    frames(15);
    for (const char* slime : {"Level/Critters/Slime", "Level/Critters/BlueSlime"}) {
        EXPECT_EQ(animator(slime).currentStateName(), "jump") << slime;
        EXPECT_GT(at(std::string(slime) + "/Body").transform().localPosition().y, 1) << slime << " is in the air";
    }
    EXPECT_EQ(animator("Level/Critters/Bird").currentStateName(), "fly") << "the birds keep flying";
    // Together with the 15 frames above this makes 55 frames, 1.1 s, by which time the jump has to
    // be over.
    frames(40);
    EXPECT_EQ(animator("Level/Critters/Slime").currentStateName(), "idle");
    EXPECT_FLOAT_EQ(at("Level/Critters/Slime/Body").transform().localPosition().y, 0) << "back on the ground";
}

TEST_F(AnimDemo, TheTouchButtonOnTheRightMakesTheBirdsDive) {
    click("Canvas/Dive");
    frames(3);
    EXPECT_EQ(animator("Level/Critters/Bird").currentStateName(), "dive");
    EXPECT_EQ(animator("Level/Critters/BirdBack").currentStateName(), "dive");
    EXPECT_EQ(animator("Level/Critters/Slime").currentStateName(), "idle");
    click("Canvas/Jump");
    frames(3);
    EXPECT_EQ(animator("Level/Critters/Slime").currentStateName(), "jump");
}

}  // namespace
}  // namespace tumblet::test
