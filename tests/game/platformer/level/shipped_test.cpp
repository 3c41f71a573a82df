// The shipped platformer levels as a player meets them: a sign stays open through a sword swing
// (the weapon's collider is on a layer of its own), a ready bounce box shows its "on" picture from
// the level's start, and a level opens (after a death too) with a fade from black, a line naming
// the checkpoint and, on a reload, a sound.

#include "tests/support/EngineTest.h"

#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/platformer/level/ChongshengTishi.h"
#include "engine/render/SpriteRenderer.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/platformer/level/DuihuaDialogContorl.h"
#include "game/platformer/level/TansheBox.h"

#include <gtest/gtest.h>

namespace {

using namespace tumblet;

class ShippedLevel : public test::EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerDataManager::ResetInstanceForTests();
        Application::setSystemLanguage(SystemLanguage::English);
        engine->loadSceneNow(GetParam());
        frames(2);
    }
    void TearDown() override {
        EngineTest::TearDown();
        PlayerDataManager::ResetInstanceForTests();
    }
    void tap(Key k) {
        script->key(engine->time().frameCount + 1, k, true);
        script->key(engine->time().frameCount + 3, k, false);
    }
};

TEST_P(ShippedLevel, ASignStaysOpenThroughASwordSwing) {
    GameObject& sign = at("Sign0");
    GameObject& hero = at("PlayerSp2");
    hero.transform().setPosition({sign.transform().position().x, 0.05f, hero.transform().position().z});
    frames(10);
    tap(Key::E);
    frames(5);
    ASSERT_TRUE(at("Sign0/Box").activeSelf()) << "E opens the sign";
    for (int swing = 0; swing < 3; ++swing) {
        tap(Key::J);
        for (int f = 0; f < 20; ++f) {
            frames(1);
            EXPECT_TRUE(at("Sign0/Box").activeSelf()) << "swing " << swing << ", frame " << f;
            EXPECT_FALSE(at("Sign0/Prompt").activeSelf()) << "no prompt over the open box";
        }
    }
    EXPECT_NE(at("PlayerSp2/Weapon").layer(), sign.getComponent<DuihuaDialogContorl>()->layer);
}

TEST_P(ShippedLevel, AReadyBounceBoxShowsItsOnPictureFromTheStart) {
    auto* box = at("Spring").getComponent<TansheBox>();
    ASSERT_FALSE(box->isChufa);
    EXPECT_EQ(box->tu->sprite.name(), box->on.name());
}

TEST_P(ShippedLevel, TheLevelOpensWithAFadeAndALineNamingTheCheckpointAndAReloadWithASound) {
    auto alpha = [&](const char* path) { return at(path).getComponent<CanvasGroup>()->alpha(); };
    EXPECT_GT(alpha("Canvas/Respawn/Fade"), 0.5f) << "the level opens from black";
    EXPECT_EQ(at("Canvas/Respawn/Line").getComponent<Text>()->text(), "checkpoint 1");
    // A death after the second checkpoint: the level loads again at once and opens the same way,
    // naming the checkpoint, with the respawn sound.
    PlayerDataManager::Instance().Data().currPos = 1;
    engine->loadScene(GetParam());
    frames(2);
    auto& notice = *at("Canvas/Respawn").getComponent<ChongshengTishi>();
    EXPECT_TRUE(notice.chongsheng());
    EXPECT_TRUE(notice.yinxiao->isPlaying());
    EXPECT_EQ(at("Canvas/Respawn/Line").getComponent<Text>()->text(), "checkpoint 2");
    EXPECT_GT(alpha("Canvas/Respawn/Fade"), 0.5f);
    frames(40);
    EXPECT_EQ(alpha("Canvas/Respawn/Fade"), 0) << "faded in after 0.6 s";
    EXPECT_EQ(alpha("Canvas/Respawn/Line"), 1) << "the line stays a while";
    frames(100);
    EXPECT_EQ(alpha("Canvas/Respawn/Line"), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Values("platformer", "platformer2"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
