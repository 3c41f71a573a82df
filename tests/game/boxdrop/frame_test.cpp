// The frame around a round: the title menu and its buttons, the Chinese texts of the menu and of
// the result labels, aiming and release, the replay in place, the restart, the way back to the
// menu, and the follow camera's speed.

#include "BoxdropTest.h"

#include "engine/core/SceneManager.h"
#include "game/boxdrop/CameraPmManager.h"
#include "game/boxdrop/PlayerMoveManager.h"
#include "game/boxdrop/UiShuju.h"

#include <gmock/gmock.h>

namespace boxdrop_test {
namespace {

// --- title menu --------------------------------------------------------------------------------------

class MenuButtonTest : public BoxdropTest, public ::testing::WithParamInterface<const char*> {};

// The parameter serves as button suffix, label text, scene name and box count, so a button wired
// to the wrong level fails on at least one of them.
TEST_P(MenuButtonTest, EachLevelButtonLoadsItsLevel) {
    load("start");
    click(std::string("Canvas/Level") + GetParam());
    EXPECT_EQ(label(std::string("Canvas/Level") + GetParam() + "/Label"), GetParam());
    // The new scene becomes active as a frame runs, so the menu's label is read before this line
    // and the level's field after it.
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), GetParam());
    EXPECT_EQ(field().geshu, std::stoi(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Levels, MenuButtonTest, ::testing::Values("150", "300", "500", "1000"));

TEST_F(BoxdropTest, TheQuitButtonQuits) {
    load("start");
    // Rules out a quit flag that was already raised before the click.
    EXPECT_FALSE(engine->quitRequested());
    click("Canvas/Quit");
    EXPECT_TRUE(engine->quitRequested());
}

// One device language and whether the game should show its Chinese texts for it.
struct LanguageCase {
    SystemLanguage language;
    bool chinese;
};

class LanguageTest : public BoxdropTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, MenuAndResultLabelsSpeakChineseOnAChineseDevice) {
    // Set before either scene loads, so the labels of both start up under this language.
    Application::setSystemLanguage(GetParam().language);
    load("start");
    EXPECT_EQ(label("Canvas/Title"), "Tumblet");
    EXPECT_EQ(label("Canvas/Quit/Label"), GetParam().chinese ? "退出" : "Quit");

    load("150");
    // The labels are read straight after the load, with no round played. Their texts therefore
    // have to be set at level start and not when a result is shown.
    const std::pair<const char*, const char*> labels[] = {
        {"Canvas/GameOver", GetParam().chinese ? "游戏结束" : "Game Over"},
        {"Canvas/Congrats/Label", GetParam().chinese ? "恭喜过关" : "Congratulations!"},
        {"Canvas/ResultButtons/Continue/Label", GetParam().chinese ? "继续游戏" : "Continue"},
        {"Canvas/ResultButtons/Restart/Label", GetParam().chinese ? "重新开始" : "Restart"},
        {"Canvas/ResultButtons/Menu/Label", GetParam().chinese ? "返回主菜单" : "Main Menu"},
    };
    for (const auto& [path, text] : labels) EXPECT_EQ(label(path), text) << path;
}

// Three Chinese settings share one set of texts. Japanese is there to show that a language other
// than English is not enough to switch.
INSTANTIATE_TEST_SUITE_P(Devices, LanguageTest,
                         ::testing::Values(LanguageCase{SystemLanguage::ChineseSimplified, true},
                                           LanguageCase{SystemLanguage::ChineseTraditional, true},
                                           LanguageCase{SystemLanguage::Chinese, true},
                                           LanguageCase{SystemLanguage::English, false},
                                           LanguageCase{SystemLanguage::Japanese, false}));

// --- aiming and release ------------------------------------------------------------------------------

class AimTest : public BoxdropTest {
protected:
    void SetUp() override {
        BoxdropTest::SetUp();
        load("150");
        frames(60);  // the ball settles on the bar, the camera on the ball
        // Taken after the settling time, because the drag test compares heights with it to within
        // 0.001 and a ball still dropping onto the bar would fail that.
        rest = ball().transform().position();
    }
    Vec3 camera() const { return at("Main Camera").transform().position(); }
    Vec3 rest;
};

TEST_F(AimTest, DraggingMovesOnlyXWhereverThePressBegan) {
    const float xs[] = {-1.2f, 0.4f, 1.5f, -0.3f};
    // Pressed far below the ball, near the bottom of the screen.
    script->pointerWorld(nextFrame(), PointerAction::Down, {0.9f, camera().y - 3.5f, 0});
    frames(1);
    EXPECT_NEAR(ball().transform().position().x, 0.9f, 1e-3);
    for (float x : xs) {
        // The pointer is now 2 units above the camera after a press 3.5 below it. These 5.5 units
        // of vertical travel must not reach the ball.
        script->pointerWorld(nextFrame(), PointerAction::Move, {x, camera().y + 2.0f, 0});
        frames(1);
        const Vec3 p = ball().transform().position();
        EXPECT_NEAR(p.x, x, 1e-3);
        EXPECT_NEAR(p.y, rest.y, 1e-3) << "the height does not change while dragging";
        EXPECT_EQ(p.z, rest.z);
    }
    // The pointer was pressed and moved but not let go, so the ball still waits and the bar is
    // still there.
    EXPECT_TRUE(ball().isGameOver);
    EXPECT_TRUE(shown("Shaft/Zuduan"));
}

TEST_F(AimTest, ReleasingStartsPlayAndAReleaseDuringPlayChangesNothing) {
    EXPECT_TRUE(shown("Canvas/DragHint"));
    EXPECT_FALSE(shown("Canvas/Stock"));
    // The press also aims, so the ball starts its fall near x = -0.5.
    pressAndRelease({-0.5f, camera().y, 0}, 5);
    EXPECT_FALSE(ball().isGameOver);
    EXPECT_FALSE(shown("Shaft/Zuduan"));
    EXPECT_FALSE(shown("Canvas/DragHint"));
    EXPECT_TRUE(shown("Canvas/Stock"));
    frames(30);
    const float fallen = ball().transform().position().y;
    EXPECT_LT(fallen, rest.y - 0.5f) << "nothing holds the ball any more";

    // A press and release while playing: no drag, no change of state (a box is placed, that is all).
    const float x = ball().transform().position().x;
    pressAndRelease({1.4f, camera().y - 1, 0}, 3);
    // The second press is at x = 1.4, about 1.9 units from the ball's column. If dragging still
    // worked the ball would jump there, far beyond the 0.05 allowed.
    EXPECT_NEAR(ball().transform().position().x, x, 0.05f);
    EXPECT_FALSE(shown("Shaft/Zuduan"));
    EXPECT_FALSE(shown("Canvas/DragHint"));
    EXPECT_FALSE(ball().isGameOver);
}

// --- replay, restart, back to the menu -----------------------------------------------------------------

class ResultTest : public BoxdropTest {
protected:
    void SetUp() override {
        BoxdropTest::SetUp();
        load("150");
        releaseBall();
        frames(60 * 5);  // falls through the field and strikes
        // A fatal failure in SetUp() keeps the test body from running, so the tests below can
        // count on a score and a visible result.
        ASSERT_GT(score(), 0);
        while (!shown("Canvas/ResultPanel") && engine->time().time < 60) frames(1);
        // The loop above also ends once the engine clock reaches 60 s. A round that does not
        // finish then fails here instead of hanging the run.
        ASSERT_TRUE(shown("Canvas/ResultButtons"));
        frames(5);
    }
    CameraPmManager& cameraFollow() const { return *CameraPmManager::instance; }
};

TEST_F(ResultTest, ReplayInPlaceKeepsTheScoreAndPutsTheBallBackAtItsStart) {
    const int before = score();
    const int stock = field().playerGener;
    // The click's press places a box, which takes at least one in stock. With none left the two
    // expectations after the click could not hold.
    ASSERT_GT(stock, 0);
    click("Canvas/ResultButtons/Continue");
    EXPECT_EQ(field().playerGener, stock - 1) << "the result panel does not stop taps: the click's press placed a box";
    EXPECT_EQ(score(), before + 1) << "the box landed over the resting ball, which strikes it at once";
    EXPECT_EQ(cameraFollow().speed, 30);
    const Vec3 start = at("StartPoint").transform().position();
    // The tolerance leaves room for the little the ball moves in the frames the click itself runs.
    EXPECT_NEAR(ball().transform().position().y, start.y, 0.05f);
    for (const char* p : {"Canvas/GameOver", "Canvas/Congrats", "Canvas/ScoreDisplay", "Canvas/ResultButtons",
                          "Canvas/ResultPanel", "Canvas/Stock"})
        EXPECT_FALSE(shown(p)) << p;
    EXPECT_TRUE(shown("Shaft/Zuduan"));
    EXPECT_TRUE(shown("Canvas/DragHint"));
    EXPECT_FALSE(ball().isGameOver) << "the ball waits again only 0.1 s later";

    // Five frames are the 0.1 s after which the ball goes back to waiting.
    frames(5);
    EXPECT_TRUE(ball().isGameOver);
    // A single counted frame would take 0.02 off, so the 6 s must still be whole when the ball
    // begins to wait.
    EXPECT_NEAR(ball().tshijian, 6, 1e-4);
    // 2.4 s, which is past the 2 s after which the camera speed drops from 30 to 5, and long
    // enough for the flight back up.
    frames(120);
    EXPECT_EQ(cameraFollow().speed, 5);
    EXPECT_EQ(label("Canvas/Score"), std::to_string(before + 1));
    EXPECT_GT(ball().transform().position().y, at("Shaft/Zuduan").transform().position().y) << "held by the bar";
    const Vec3 cam = at("Main Camera").transform().position();
    EXPECT_NEAR(cam.y, ball().transform().position().y, 0.05f) << "the camera flew back up to the ball";
}

TEST_F(ResultTest, EachReplayCallSchedulesItsOwnTwoDelayedCalls) {
    UiShuju& ui = *at("Controls").getComponent<UiShuju>();
    const double t0 = engine->time().time;
    std::vector<std::pair<double, std::string>> events;
    // Runs n frames and records when the ball starts waiting and when the speed becomes 5. Each
    // state is overwritten as soon as it is recorded, so a later delayed call that sets it again
    // shows up as a new event.
    auto watch = [&](int n) {
        for (int i = 0; i < n; ++i) {
            frames(1);
            const double t = engine->time().time - t0;
            if (ball().isGameOver) {
                events.push_back({t, "waiting"});
                ball().isGameOver = false;
            }
            if (cameraFollow().speed == 5) {
                events.push_back({t, "speed 5"});
                // 7 is neither the 30 set by the replay nor the 5 set by its delayed call, so it
                // cannot be mistaken for either.
                cameraFollow().speed = 7;
            }
        }
    };
    // Called directly, not through a click, so no frames pass between t0 and the first call.
    ui.zailaiyici();
    EXPECT_EQ(cameraFollow().speed, 30);
    watch(50);
    ui.zailaiyici();
    EXPECT_EQ(cameraFollow().speed, 30);
    watch(150);
    // Checked fatally, because the loop below indexes four events.
    ASSERT_EQ(events.size(), 4u);
    // The first call, at 0 s, gives 0.1 and 2.0. The second, 50 frames or 1.0 s later, gives 1.1
    // and 3.0. If it replaced the pending call of the first, the event at 2.0 would be missing.
    const double expected[] = {0.1, 1.1, 2.0, 3.0};
    const char* what[] = {"waiting", "waiting", "speed 5", "speed 5"};
    for (std::size_t i = 0; i < 4; ++i) {
        // One frame of 0.02 s plus a little for rounding, since an event is noticed at the end of
        // a frame.
        EXPECT_NEAR(events[i].first, expected[i], 0.021) << i;
        EXPECT_EQ(events[i].second, what[i]) << i;
    }
}

TEST_F(ResultTest, RestartReloadsTheLevelFromAScoreOfZeroAndSavesIt) {
    // The file must hold something else before the click, or the same comparison after the restart
    // would prove nothing.
    ASSERT_NE(saveFileText(), R"({"currPos":0,"fenshu":0,"savelanguage":0})");
    click("Canvas/ResultButtons/Restart");
    frames(1);  // the reload
    EXPECT_EQ(engine->activeSceneName(), "150");
    EXPECT_EQ(score(), 0);
    EXPECT_EQ(saveFileText(), R"({"currPos":0,"fenshu":0,"savelanguage":0})");
    EXPECT_TRUE(ball().isGameOver);
    EXPECT_EQ(field().playerGener, 10);
    EXPECT_FALSE(shown("Canvas/ResultPanel"));
    // The label is compared one frame after the reload, once the new scene has had a frame to
    // write the score.
    frames(1);
    EXPECT_EQ(label("Canvas/Score"), "0");
}

TEST_F(ResultTest, TheMenuButtonGoesBackToTheTitle) {
    click("Canvas/ResultButtons/Menu");
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), "start");
}

// --- the follow camera -------------------------------------------------------------------------------

class FollowCameraTest : public BoxdropTest {
protected:
    // Builds a bare camera and target without loading a level, so nothing else moves either of
    // them and the distances stay exact.
    void SetUp() override {
        BoxdropTest::SetUp();
        GameObject& cam = engine->createObject("Cam");
        cam.transform().setPosition({0, 0, -10});
        follow = &cam.addComponent<CameraPmManager>();
        target = &engine->createObject("Target");
        target->transform().setPosition({6, -8, 3});  // 10 units away in x and y
    }
    Vec3 cam() const { return follow->transform().position(); }
    CameraPmManager* follow = nullptr;
    GameObject* target = nullptr;
};

// Steady motion: 5 units per second is 0.1 per frame, so 95 frames cover 9.5 of the 10 units. A
// camera that eased in would be elsewhere at that point.
TEST_F(FollowCameraTest, AtSpeedFiveTheCameraClosesTenUnitsInTwoSecondsAndStops) {
    follow->setMubiao(Ref<Transform>(target->transform()));
    follow->speed = 5;
    frames(95);
    // The wanted position uses the camera's z of -10, not the target's 3, so the distance is
    // measured in the plane.
    EXPECT_NEAR((Vec3{6, -8, -10} - cam()).length(), 0.5f, 1e-3) << "1.9 s: half a unit to go";
    EXPECT_EQ(cam().z, -10) << "the camera keeps its own z";
    frames(5);
    EXPECT_NEAR(cam().x, 6, 1e-4);
    EXPECT_NEAR(cam().y, -8, 1e-4);
    frames(10);
    // Compared exactly, unlike the check above. The last step has to end on the target itself, and
    // the ten extra frames must not make the camera swing around it.
    EXPECT_EQ(cam(), (Vec3{6, -8, -10})) << "no overshoot";
}

TEST_F(FollowCameraTest, WithoutATargetTheCameraStays) {
    follow->speed = 50;
    frames(50);
    EXPECT_EQ(cam(), (Vec3{0, 0, -10}));
    follow->mubiao = Ref<Transform>(target->transform());
    engine->destroy(*target);
    frames(1);  // moves once more, then the target goes at the end of the frame
    // At speed 50 the one frame before the target went moved the camera 1 unit. If the dead target
    // were still followed, 50 more frames would carry it the remaining 9.
    const Vec3 left = cam();
    frames(50);
    EXPECT_EQ(cam(), left) << "a destroyed target counts as none";
}

TEST_F(FollowCameraTest, AFastCameraLandsOnTheTargetWithoutOvershooting) {
    follow->mubiao = Ref<Transform>(target->transform());
    // One step would be 1000 * 0.02 = 20 units for a distance of 10, so the step has to be cut to
    // what is left.
    follow->speed = 1000;
    frames(2);
    EXPECT_EQ(cam(), (Vec3{6, -8, -10}));
}

}  // namespace
}  // namespace boxdrop_test
