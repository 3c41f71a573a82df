// Hints that fit the player's hand and the phone's shape: touch first, keys once a key was used, and
// the hint to turn the phone when the window's orientation is not the scene's.

#include "PhoneTest.h"

#include "game/ui/DuoyuWenben.h"

#include <gmock/gmock.h>

namespace phone_test {
namespace {

TEST_F(PhoneTest, HintsSpeakOfTheOnScreenControlsUntilAKeyIsUsed) {
    load("platformer");
    frames(2);
    const std::string touch = DuoyuWenben::text("UI", "HintPlatformerTouch");
    const std::string keys = DuoyuWenben::text("UI", "HintPlatformer");
    ASSERT_NE(touch, keys);
    EXPECT_EQ(label("Canvas/Hint"), touch);
    key(Key::D);
    EXPECT_EQ(label("Canvas/Hint"), keys);
    // A finger again: back to the on-screen controls.
    script->pointer(engine->time().frameCount + 1, PointerAction::Down, Vec2{900, 500}, 0);
    script->pointer(engine->time().frameCount + 2, PointerAction::Up, Vec2{900, 500}, 0);
    frames(3);
    EXPECT_EQ(label("Canvas/Hint"), touch);
}

TEST_F(PhoneTest, EachHintHasItsTouchTextInEveryLanguage) {
    for (const char* key : {"HintPlatformerTouch", "RoomsHintTouch", "TopdownHintTouch", "RhythmHintTouch"})
        for (SystemLanguage l :
             {SystemLanguage::English, SystemLanguage::ChineseSimplified, SystemLanguage::Arabic, SystemLanguage::Thai})
            EXPECT_NE(DuoyuWenben::text("UI", key, l), key) << key;
}

struct TurnCase {
    const char* scene;
    int w, h;
    bool hint;
};

class TurnTest : public PhoneTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, AWindowTurnedAwayFromTheSceneAsksToTurnThePhone) {
    engine->setHeadlessScreenSize({static_cast<float>(GetParam().w), static_cast<float>(GetParam().h)});
    load(GetParam().scene);
    frames(1);
    EXPECT_EQ(shown("PauseLayer/TurnHint"), GetParam().hint);
    if (GetParam().hint) { EXPECT_EQ(label("PauseLayer/TurnHint/I18n_TurnPhone"), "Turn your phone to see the whole game"); }
}

TEST_F(PhoneTest, TheTurnHintLeavesAfterAWhileAndWhilePausedAndComesBackWhenTheWindowTurnsAgain) {
    engine->setHeadlessScreenSize({2400, 1080});
    load("150");
    frames(1);
    EXPECT_TRUE(shown("PauseLayer/TurnHint"));
    key(Key::Escape);
    frames(1);
    EXPECT_FALSE(shown("PauseLayer/TurnHint")) << "the open pause panel covers the game";
    key(Key::Escape);
    frames(20);  // the panel's closing
    EXPECT_TRUE(shown("PauseLayer/TurnHint"));
    frames(20, 0.25);  // five seconds
    EXPECT_FALSE(shown("PauseLayer/TurnHint")) << "the player plays it sideways";
    engine->setHeadlessScreenSize({1080, 2400});
    frames(2);
    EXPECT_FALSE(shown("PauseLayer/TurnHint"));
    engine->setHeadlessScreenSize({2400, 1080});
    frames(2);
    EXPECT_TRUE(shown("PauseLayer/TurnHint")) << "turned the wrong way round again";
}

// The menus need no turning: they reflow. The title menu's level buttons stand in two columns on a
// landscape window and in one on a portrait one, as the window turns while the menu is open.
TEST_F(PhoneTest, TheMenusReflowWhenTheWindowTurnsInsteadOfAskingToTurnThePhone) {
    // A turn is seen by the updates of one frame and laid out at the next.
    auto place = [&](const char* path) { return at(path).transform().position(); };
    engine->setHeadlessScreenSize({2400, 1080});
    load("start");
    frames(2);
    EXPECT_EQ(engine->find("TurnHint"), nullptr);
    EXPECT_NEAR(place("Canvas/Level150").y, place("Canvas/Level300").y, 0.5f);
    EXPECT_LT(place("Canvas/Level150").x, place("Canvas/Level300").x - 300);
    engine->setHeadlessScreenSize({1080, 2400});
    frames(2);
    EXPECT_NEAR(place("Canvas/Level150").x, place("Canvas/Level300").x, 0.5f);
    EXPECT_GT(place("Canvas/Level150").y, place("Canvas/Level300").y + 150);
    const Vec3 portrait = place("Canvas/Level150");
    engine->setHeadlessScreenSize({2400, 1080});
    frames(2);
    engine->setHeadlessScreenSize({1080, 2400});
    frames(2);
    EXPECT_NEAR(place("Canvas/Level150").x, portrait.x, 0.5f) << "back where the scene puts it";
    EXPECT_NEAR(place("Canvas/Level150").y, portrait.y, 0.5f);

    // The games list: three tiles a row in landscape, two upright.
    engine->setHeadlessScreenSize({2400, 1080});
    load("games");
    frames(2);
    EXPECT_NEAR(place("Canvas/Tiles/Tile_boxdrop").y, place("Canvas/Tiles/Tile_rooms").y, 0.5f);
    engine->setHeadlessScreenSize({1080, 2400});
    frames(2);
    EXPECT_GT(place("Canvas/Tiles/Tile_boxdrop").y, place("Canvas/Tiles/Tile_rooms").y + 300);
}

// A panel hidden while the window turns takes the new orientation's place as it shows, from the
// first frame on (presses at that frame's pointer step meet it there).
TEST_F(PhoneTest, APanelHiddenWhileTheWindowTurnsShowsInTheNewOrientationsPlace) {
    engine->setHeadlessScreenSize({2400, 1080});
    load("150");
    GameObject& buttons = at("Canvas/ResultButtons");
    buttons.setActive(true);
    frames(2);
    const float sideways = buttons.transform().localPosition().x;
    EXPECT_GT(sideways, 100) << "the buttons stand right of the score";
    buttons.setActive(false);
    engine->setHeadlessScreenSize({1080, 2400});
    frames(2);
    buttons.setActive(true);
    frames(1);
    EXPECT_NEAR(buttons.transform().localPosition().x, 0, 0.5f) << "upright they stand under the score";
    buttons.setActive(false);
    engine->setHeadlessScreenSize({2400, 1080});
    frames(2);
    buttons.setActive(true);
    frames(1);
    EXPECT_NEAR(buttons.transform().localPosition().x, sideways, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TurnTest,
                         ::testing::Values(TurnCase{"platformer", 1080, 2400, true}, TurnCase{"platformer", 2400, 1080, false},
                                           TurnCase{"150", 2400, 1080, true}, TurnCase{"150", 1080, 2400, false},
                                           TurnCase{"rhythm", 1536, 2048, false}, TurnCase{"topdown", 1536, 2048, true}));

}  // namespace
}  // namespace phone_test
