// The shipped platformer levels as a player meets them: a sign stays open through a sword swing
// (the weapon's collider is on a layer of its own), a ready bounce box shows its "on" picture from
// the level's start, and a level opens (after a death too) with a fade from black, a line naming
// the checkpoint and, on a reload, a sound; the hero is heard jumping, swinging, striking a
// monster, being hurt, picking up a gem and reaching a checkpoint.

#include "tests/support/EngineTest.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/platformer/level/ChongshengTishi.h"
#include "game/platformer/level/DuihuaDialogContorl.h"
#include "game/platformer/level/TansheBox.h"
#include "game/platformer/monsters/GuaiwuJilei.h"

#include <gtest/gtest.h>

#include <map>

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
    /// Puts the hero at (x, y), keeping its z.
    void placeHero(float x, float y) {
        Transform& t = at("PlayerSp2").transform();
        t.setPosition({x, y, t.position().z});
    }
    /// How often each clip was played since the play log's entry `from`.
    static std::map<std::string, int> heardSince(std::size_t from) {
        std::map<std::string, int> n;
        const auto& log = AudioSystem::playLog();
        for (std::size_t i = from; i < log.size(); ++i) ++n[log[i].clip];
        return n;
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

TEST_P(ShippedLevel, TheHeroIsHeardJumpingSwingingStrikingBeingHurtPickingUpAndAtACheckpoint) {
    std::size_t mark = AudioSystem::playLog().size();
    tap(Key::Space);
    frames(20);
    EXPECT_EQ(heardSince(mark)["sounds/jump.wav"], 1);

    // A swing with the monster in the weapon's reach: the swing, and the strike as its life falls.
    GameObject& bat = at("Bat0");
    auto& monster = *bat.getComponent<GuaiwuJilei>();
    const float life = monster.life;
    frames(30);
    placeHero(bat.transform().position().x - 0.75f, 0.05f);
    mark = AudioSystem::playLog().size();
    tap(Key::J);
    frames(15);
    ASSERT_LT(monster.life, life) << "the swing struck the monster";
    EXPECT_GE(heardSince(mark)["sounds/swing.wav"], 1);
    EXPECT_EQ(heardSince(mark)["sounds/hit.wav"], 1);

    // Standing in the monster: hurt every physics step, heard a few times, not every step.
    mark = AudioSystem::playLog().size();
    for (int f = 0; f < 50; ++f) {
        placeHero(bat.transform().position().x, bat.transform().position().y - 0.6f);
        frames(1);
    }
    const int hurt = heardSince(mark)["sounds/hurt.wav"];
    EXPECT_GE(hurt, 2);
    EXPECT_LE(hurt, 5);

    // A gem, once; then the second checkpoint, once however often it is touched.
    GameObject& gem = at("Gem");
    mark = AudioSystem::playLog().size();
    placeHero(gem.transform().position().x, gem.transform().position().y - 0.3f);
    frames(5);
    EXPECT_EQ(heardSince(mark)["sounds/pickup.wav"], 1);
    const Vec3 flag = at("Checkpoint1").transform().position();
    mark = AudioSystem::playLog().size();
    for (int again = 0; again < 2; ++again) {
        placeHero(flag.x, flag.y + 0.05f);
        frames(10);
        placeHero(flag.x + 3, flag.y + 0.05f);
        frames(10);
    }
    EXPECT_EQ(PlayerDataManager::Instance().Data().currPos, 1);
    EXPECT_EQ(heardSince(mark)["sounds/checkpoint.wav"], 1);

    // A reload there places the hero in that checkpoint's area: the respawn sound, not this one.
    mark = AudioSystem::playLog().size();
    engine->loadScene(GetParam());
    frames(30);
    EXPECT_EQ(heardSince(mark)["sounds/checkpoint.wav"], 0);
    EXPECT_EQ(heardSince(mark)["sounds/respawn.wav"], 1);

    // The exit writes the next level's start into the save record: no checkpoint was reached, even
    // in a long frame of several physics steps.
    const Vec3 door = at("Exit").transform().position();
    mark = AudioSystem::playLog().size();
    placeHero(door.x, door.y + 0.05f);
    frames(1, 0.1);
    frames(1);
    EXPECT_NE(engine->activeSceneName(), GetParam()) << "the exit opened the next level";
    EXPECT_EQ(heardSince(mark)["sounds/checkpoint.wav"], 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Values("platformer", "platformer2"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
