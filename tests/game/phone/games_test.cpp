// The way into every game from the app itself: the title menu's "More games", the games list's tiles,
// the way back, and the question before quitting.

#include "PhoneTest.h"

#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

namespace phone_test {
namespace {

// Drives the shipped scenes through the shared fixture and judges the outcome by the active
// scene's name, label texts, which panels show and whether a quit was requested. A press only asks
// for a scene change, so tests run settle() or more frames before reading the scene name. Most
// tests press by element path or by key; the finger walk at the end sends scripted pointer events
// at screen positions instead.
TEST_F(PhoneTest, MoreGamesOpensTheListAndBackReturnsToTheTitleMenu) {
    load("start");
    EXPECT_EQ(label("Canvas/MoreGames/I18n_MoreGames"), "More games");
    click("Canvas/MoreGames");
    settle();
    ASSERT_EQ(engine->activeSceneName(), "games");
    click("Canvas/BackButton");
    settle();
    EXPECT_EQ(engine->activeSceneName(), "start");
}

// The tile is a path below "Canvas/", so it carries its group, "Tiles/" or "Demos/"; the scene is
// the name expected from activeSceneName().
struct TileCase {
    const char* tile;
    const char* scene;
};

class TileTest : public PhoneTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(TileTest, EachTileOpensItsGame) {
    load("games");
    click(std::string("Canvas/") + GetParam().tile);
    settle();
    EXPECT_EQ(engine->activeSceneName(), GetParam().scene);
}

// Tile_boxdrop is the one row whose scene is not named after its tile: it opens "start", the title
// menu.
INSTANTIATE_TEST_SUITE_P(Tiles, TileTest,
                         ::testing::Values(TileCase{"Tiles/Tile_boxdrop", "start"},
                                           TileCase{"Tiles/Tile_platformer", "platformer"}, TileCase{"Tiles/Tile_rooms", "rooms"},
                                           TileCase{"Tiles/Tile_rhythm", "rhythm"}, TileCase{"Tiles/Tile_topdown", "topdown"},
                                           TileCase{"Tiles/Tile_online", "online"}, TileCase{"Demos/Demo_ui", "ui"},
                                           TileCase{"Demos/Demo_net", "net"}, TileCase{"Demos/Demo_animdemo", "animdemo"}));

TEST_F(PhoneTest, TheOnlineTileNamesTheOnlineRoom) {
    load("games");
    const auto& binding = at("Canvas/Tiles/Tile_online").getComponent<Button>()->onClick.at(0);
    EXPECT_EQ(binding.method, "OpenScene");
    // Stops the test here if the binding has no argument, since the next line dereferences it.
    ASSERT_TRUE(binding.argumentJson);
    EXPECT_EQ(*binding.argumentJson, nlohmann::json("online"));
}

TEST_F(PhoneTest, EscapeAndBackKeyLeaveTheListForTheTitleMenu) {
    for (Key k : {Key::Escape, Key::Back}) {
        // Loaded anew for each key, because the key before has already left for "start".
        load("games");
        key(k);
        settle();
        EXPECT_EQ(engine->activeSceneName(), "start") << keyName(k);
    }
}

TEST_F(PhoneTest, OnTheTitleMenuBackAsksBeforeQuittingAndBackAgainCancels) {
    load("start");
    key(Key::Back);
    frames(30);
    EXPECT_TRUE(shown("Canvas/QuitAsk"));
    EXPECT_FALSE(engine->quitRequested());
    key(Key::Back);
    frames(30);
    EXPECT_FALSE(shown("Canvas/QuitAsk"));
    // The question is opened three times, by Back and then twice by Escape, so that each way out
    // gets its turn: Back again, the cancel button and the quit button.
    key(Key::Escape);
    frames(30);
    click("Canvas/QuitAsk/CancelButton");
    frames(30);
    EXPECT_FALSE(shown("Canvas/QuitAsk"));
    EXPECT_FALSE(engine->quitRequested());
    key(Key::Escape);
    frames(30);
    click("Canvas/QuitAsk/QuitButton");
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(PhoneTest, TheListSpeaksTheDeviceLanguage) {
    // Set ahead of the load, so the scene opens in this language; loading "start" afterwards
    // checks that the choice outlasts a scene change.
    Application::setSystemLanguage(SystemLanguage::ChineseSimplified);
    load("games");
    EXPECT_EQ(label("Canvas/I18n_Games"), "游戏");
    EXPECT_EQ(label("Canvas/Tiles/Tile_rhythm/I18n_GameRhythm"), "节奏");
    load("start");
    EXPECT_EQ(label("Canvas/MoreGames/I18n_MoreGames"), "更多游戏");
}

}  // namespace
}  // namespace phone_test

namespace phone_test {
namespace {

class TouchWalk : public PhoneTest {
protected:
    /// A finger's tap on an element's centre: down at the next frame, up at the one after.
    void tap(const std::string& path) {
        // Brings element positions up to date before one is read, as the screen size or the open
        // panels may have changed.
        engine->module<UiSystem>().layout();
        const Vec2 p = at(path).transform().position().xy();
        // Script events are keyed by frame number: at frame 100 the finger goes down at 101 and up
        // at 102, and frames(2) plays both.
        const int next = engine->time().frameCount + 1;
        script->pointer(next, PointerAction::Down, p, 0);
        script->pointer(next + 1, PointerAction::Up, p, 0);
        frames(2);
        frames(40);  // layer animations, scene loads
    }
};

TEST_F(TouchWalk, FromTheTitleMenuIntoAGamePauseResumeRestartAndBackByFingerOnly) {
    engine->setHeadlessScreenSize({1080, 2400});
    load("start");
    tap("Canvas/MoreGames");
    ASSERT_EQ(engine->activeSceneName(), "games");
    for (const char* tile : {"Tiles/Tile_rooms", "Tiles/Tile_rhythm"}) {
        tap(std::string("Canvas/") + tile);
        // Kept to compare with after the restart, which must reopen the same game.
        const std::string game = engine->activeSceneName();
        ASSERT_NE(game, "games") << tile;
        tap("PauseLayer/PauseButton");
        EXPECT_TRUE(shown("PauseLayer/Panel")) << game;
        tap("PauseLayer/Panel/ResumeButton");
        EXPECT_FALSE(shown("PauseLayer/Panel")) << game;
        // Resume has closed the panel, and so will Restart, so the pause button comes before each
        // panel button.
        tap("PauseLayer/PauseButton");
        tap("PauseLayer/Panel/RestartButton");
        EXPECT_EQ(engine->activeSceneName(), game);
        EXPECT_FALSE(shown("PauseLayer/Panel")) << game;
        tap("PauseLayer/PauseButton");
        tap("PauseLayer/Panel/BackButton");
        EXPECT_EQ(engine->activeSceneName(), "games");
    }
    tap("Canvas/BackButton");
    EXPECT_EQ(engine->activeSceneName(), "start");
}

}  // namespace
}  // namespace phone_test
