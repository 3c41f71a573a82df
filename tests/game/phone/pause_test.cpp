// The pause of every game scene: its button, Escape and the back key, the app going to the
// background; what a pause holds (scaled time, sounds, the raw pointer, everything under it) and
// where Resume, Restart and Back lead.

#include "PhoneTest.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/KeyButton.h"
#include "game/boxdrop/BoxPlayer.h"
#include "game/boxdrop/BoxShengcheng.h"
#include "game/phone/PauseLayer.h"

#include <gmock/gmock.h>

namespace phone_test {
namespace {

// Plays whole game scenes: a test loads one, sends a key, a tap or a background event, lets frames
// run, then reads the pause layer. Most tests also read the clock or the audio state, which are
// global and outlive the layer, so a pause has to set them on opening and restore them on leaving.
// animate() belongs between an input and its check, because the panel opens and closes over a
// number of frames.
class PauseTest : public PhoneTest {
protected:
    // Looks the layer up afresh at each call, so no reference is carried across a load(). The
    // scene must be loaded first, as the component pointer is dereferenced unchecked.
    PauseLayer& pause() { return *at("PauseLayer").getComponent<PauseLayer>(); }
    bool paused() { return pause().IsOpen(); }
    /// Long enough for the opening and closing animations (unscaled time).
    void animate() { frames(40); }
};

class EverySceneTest : public PauseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EverySceneTest, EscapeAndTheBackKeyOpenThePauseAndCloseItAgain) {
    load(GetParam());
    // Both keys run in the same loaded scene, so the second pass also shows that closing left the
    // scene able to pause again.
    for (Key k : {Key::Escape, Key::Back}) {
        key(k);
        animate();
        EXPECT_TRUE(paused()) << keyName(k);
        EXPECT_EQ(Time::timeScale(), 0) << keyName(k);
        EXPECT_TRUE(AudioSystem::get().paused()) << keyName(k);
        EXPECT_TRUE(shown("PauseLayer/Panel"));
        EXPECT_EQ(label("PauseLayer/Panel/ResumeButton/I18n_Resume"), "Resume");
        key(k);
        animate();
        EXPECT_FALSE(paused()) << keyName(k);
        EXPECT_EQ(Time::timeScale(), 1) << keyName(k);
        EXPECT_FALSE(AudioSystem::get().paused()) << keyName(k);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, EverySceneTest,
                         ::testing::Values("150", "300", "500", "1000", "platformer", "platformer2", "rooms", "rhythm", "topdown",
                                           "online", "ui", "net", "animdemo", "demo"));

TEST_F(PauseTest, ATapOnPauseNeitherReleasesTheBallNorPlacesABox) {
    load("150");
    // The flag is true while the ball waits, before any play, so it must still be true after the
    // taps on Pause and on Resume.
    ASSERT_TRUE(BoxPlayer::instance->isGameOver) << "the ball waits";
    click("PauseLayer/PauseButton");
    animate();
    EXPECT_TRUE(paused());
    EXPECT_TRUE(BoxPlayer::instance->isGameOver) << "the tap's release let the ball go";
    click("PauseLayer/Panel/ResumeButton");
    animate();
    EXPECT_FALSE(paused());
    EXPECT_TRUE(BoxPlayer::instance->isGameOver);

    // In play, a tap on Pause places no box from the stock.
    BoxPlayer::instance->isGameOver = false;
    const int stock = BoxShengcheng::instance->playerGener;
    click("PauseLayer/PauseButton");
    animate();
    EXPECT_EQ(BoxShengcheng::instance->playerGener, stock);
}

TEST_F(PauseTest, NothingUnderAnOpenPauseCanBePressed) {
    load("rhythm");
    key(Key::Escape);
    animate();
    // A finger on the Q lane's key button, under the mask.
    click("Canvas/Buttons/KeyQ");
    // A bare Down with no Up after it keeps the finger on the key while the checks run. After a
    // finished click, held() could be false even if the press had got through.
    script->pointer(engine->time().frameCount + 1, PointerAction::Down, at("Canvas/Buttons/KeyQ").transform().position().xy(), 0);
    frames(2);
    EXPECT_FALSE(at("Canvas/Buttons/KeyQ").getComponent<KeyButton>()->held());
    EXPECT_FALSE(Input::getKey(Key::Q));
}

TEST_F(PauseTest, TheAppGoingToTheBackgroundPauses) {
    load("platformer");
    script->background(engine->time().frameCount + 1);
    frames(1);
    animate();
    EXPECT_TRUE(paused());
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(PauseTest, ScaledRoutinesWaitWhilePaused) {
    load("topdown");
    key(Key::Escape);
    animate();
    // Read once the pause has settled. At a time scale of 0 a frame adds nothing, so exact
    // equality holds after 60 frames.
    const float before = Time::time();
    frames(60);
    EXPECT_EQ(Time::time(), before);
}

// One way out of the pause: the scene to load, the button's name under the panel, and the scene
// that must then be active. {"rooms", "BackButton", "games"} taps PauseLayer/Panel/BackButton in
// rooms and expects games; a Restart row names its own scene twice.
struct WayCase {
    const char* scene;
    const char* button;
    const char* lands;
};

class WayTest : public PauseTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(WayTest, RestartAndBackLeaveThePauseForTheirScene) {
    load(GetParam().scene);
    click("PauseLayer/PauseButton");
    animate();
    click(std::string("PauseLayer/Panel/") + GetParam().button);
    settle();
    EXPECT_EQ(engine->activeSceneName(), GetParam().lands);
    // A way out that changed the scene without undoing the pause would leave the next scene frozen
    // and silent.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(AudioSystem::get().paused());
}

INSTANTIATE_TEST_SUITE_P(Ways, WayTest,
                         ::testing::Values(WayCase{"150", "RestartButton", "150"}, WayCase{"150", "BackButton", "start"},
                                           WayCase{"1000", "BackButton", "start"}, WayCase{"rooms", "RestartButton", "rooms"},
                                           WayCase{"rooms", "BackButton", "games"}, WayCase{"rhythm", "BackButton", "games"},
                                           WayCase{"platformer", "BackButton", "games"}));

TEST_F(PauseTest, ThePauseSpeaksThePlayersLanguage) {
    Application::setSystemLanguage(SystemLanguage::Arabic);
    load("150");
    key(Key::Escape);
    animate();
    EXPECT_EQ(label("PauseLayer/Panel/BackButton/I18n_Back"), "رجوع");
}

}  // namespace
}  // namespace phone_test
