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
        for (SystemLanguage l : {SystemLanguage::English, SystemLanguage::ChineseSimplified, SystemLanguage::Arabic, SystemLanguage::Thai})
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
    if (GetParam().hint) {
        EXPECT_EQ(label("PauseLayer/TurnHint/I18n_TurnPhone"), "Turn your phone to see the whole game");
    }
}

TEST_F(PhoneTest, TheMenusAskToTurnThePhoneInLandscapeBesideTheMenu) {
    for (const char* menu : {"start", "games"}) {
        engine->setHeadlessScreenSize({2400, 1080});
        load(menu);
        frames(1);
        EXPECT_TRUE(shown("Canvas/TurnHint")) << menu;
        engine->setHeadlessScreenSize({1080, 2400});
        load(menu);
        frames(1);
        EXPECT_FALSE(shown("Canvas/TurnHint")) << menu;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TurnTest,
                         ::testing::Values(TurnCase{"platformer", 1080, 2400, true}, TurnCase{"platformer", 2400, 1080, false},
                                           TurnCase{"150", 2400, 1080, true}, TurnCase{"150", 1080, 2400, false},
                                           TurnCase{"rhythm", 1536, 2048, false}, TurnCase{"topdown", 1536, 2048, true}));

} // namespace
} // namespace phone_test
