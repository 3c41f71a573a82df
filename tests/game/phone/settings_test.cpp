// The settings screen: the language chosen through the text table (and kept when a scene brings its
// own table), sound on and off and the volume, and the settings file they are kept in.

#include "PhoneTest.h"

#include "engine/assets/DataFiles.h"
#include "engine/audio/AudioSystem.h"
#include "game/phone/SettingsLayer.h"
#include "game/ui/ReadTextConfig.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

namespace phone_test {
namespace {

// Works the settings panel by taps and checks that one choice reaches the places that depend on
// it: the labels on screen, the text table or the audio system, and the saved file. Later loads
// and AppSettings::reload() then show whether the choice lasts beyond the scene it was made in.
class SettingsTest : public PhoneTest {
protected:
    SettingsLayer& settings() { return *at("Canvas/Settings").getComponent<SettingsLayer>(); }
    void open() {
        click("Canvas/SettingsButton");
        frames(40);
    }
    // Reads the file again at each call, so a check sees the latest save. If there is nothing to
    // read, the result is JSON null and the comparison fails normally; text that is not JSON would
    // make parse() throw.
    nlohmann::json file() { return nlohmann::json::parse(DataFiles::read(AppSettings::kFileName).value_or("null")); }
};

TEST_F(SettingsTest, ALanguageButtonChangesTheLanguageRecordsItAndRelabelsWhatShows) {
    load("games");
    open();
    ASSERT_TRUE(shown("Canvas/Settings/Panel"));
    click("Canvas/Settings/Panel/Lang_2");  // Arabic
    EXPECT_EQ(ReadTextConfig::_instance->TextLanguage, SystemLanguage::Arabic);
    EXPECT_EQ(PlayerDataManager::Instance().Data().savelanguage, SystemLanguage::Arabic);
    // The file holds the language as the enum's number, not as a name.
    EXPECT_EQ(file()["language"], static_cast<int>(SystemLanguage::Arabic));
    EXPECT_EQ(label("Canvas/I18n_Games"), "الألعاب");
    EXPECT_EQ(label("Canvas/Settings/Panel/I18n_Settings"), "الإعدادات");

    // A scene that brings its own text table (set to English, following the device) keeps it.
    load("ui");
    EXPECT_EQ(ReadTextConfig::_instance->TextLanguage, SystemLanguage::Arabic);
    load("start");
    EXPECT_EQ(label("Canvas/MoreGames/I18n_MoreGames"), "ألعاب أخرى");
}

TEST_F(SettingsTest, ALanguageChosenInTheUiSceneHoldsInTheNextGame) {
    load("ui");
    click("Canvas/Language2");  // ChangeLanguage(2): Arabic, recorded in the save record
    ASSERT_EQ(PlayerDataManager::Instance().Data().savelanguage, SystemLanguage::Arabic);
    // The settings panel plays no part here: the language picked by the ui scene's own button must
    // still hold after another scene loads.
    load("150");
    key(Key::Escape);
    frames(40);
    EXPECT_EQ(label("PauseLayer/Panel/BackButton/I18n_Back"), "رجوع");
}

TEST_F(SettingsTest, SoundAndVolumeAreHeardAtOnceAndKept) {
    load("games");
    open();
    EXPECT_EQ(label("Canvas/Settings/Panel/SoundToggle/State"), "On");
    EXPECT_EQ(label("Canvas/Settings/Panel/VolumeValue"), "100%");
    click("Canvas/Settings/Panel/VolumeDown");
    click("Canvas/Settings/Panel/VolumeDown");
    click("Canvas/Settings/Panel/VolumeDown");
    // Three steps of 10% down from 100% give 0.7, compared with a tolerance for float rounding.
    EXPECT_FLOAT_EQ(AudioSystem::get().masterVolume(), 0.7f);
    EXPECT_EQ(label("Canvas/Settings/Panel/VolumeValue"), "70%");
    click("Canvas/Settings/Panel/SoundToggle");
    // Sound off shows as a master volume of 0, while the chosen level is kept apart: the file
    // still says 0.7, and a later step up gives 0.8.
    EXPECT_EQ(AudioSystem::get().masterVolume(), 0);
    EXPECT_EQ(label("Canvas/Settings/Panel/SoundToggle/State"), "Off");
    // Comparing the whole object also shows that no language member is written when none was
    // chosen. Numbers are compared exactly, so a float 0.7 merely widened to double, about
    // 0.69999999, would not match.
    EXPECT_EQ(file(), nlohmann::json::parse(R"({"sound": false, "volume": 0.7})"));

    // The next run starts from the file; its first scene applies it.
    AppSettings::reload();
    load("150");
    EXPECT_EQ(AudioSystem::get().masterVolume(), 0);
    load("games");
    open();
    click("Canvas/Settings/Panel/VolumeUp");  // a step up turns sound on again
    EXPECT_FLOAT_EQ(AudioSystem::get().masterVolume(), 0.8f);
    // Two steps take 0.8 to 100%; the other three must stop at that top.
    for (int i = 0; i < 5; ++i) click("Canvas/Settings/Panel/VolumeUp");
    EXPECT_EQ(label("Canvas/Settings/Panel/VolumeValue"), "100%");
}

TEST_F(SettingsTest, EscapeClosesTheSettingsBeforeLeavingTheList) {
    load("games");
    open();
    key(Key::Escape);
    frames(40);
    EXPECT_FALSE(shown("Canvas/Settings/Panel"));
    // The hidden panel alone would not prove this, since leaving the scene takes the panel away
    // too.
    EXPECT_EQ(engine->activeSceneName(), "games");
}

// Needs no scene, because parse() turns text straight into a value. A member of the wrong type or
// out of range gives its default: no language, sound on, volume 1. So "sound": 0 does not count as
// false, and a volume of -0.1 becomes 1 rather than the nearer limit 0. The language 99999999999
// does not fit in 32 bits and is dropped as well.
TEST(AppSettingsFile, DamagedMembersKeepTheirDefaults) {
    struct Case {
        const char* text;
        bool hasLanguage;
        bool sound;
        float volume;
    } cases[] = {
        {R"({"language": 2, "sound": false, "volume": 0.5})", true, false, 0.5f},
        {R"({"language": "Arabic", "sound": 0, "volume": 7})", false, true, 1},
        {R"({"language": -3, "volume": -0.1})", false, true, 1},
        {R"({"language": 99999999999, "volume": null})", false, true, 1},
        {R"([1, 2])", false, true, 1},
        {R"(not json)", false, true, 1},
    };
    for (const auto& c : cases) {
        const AppSettings s = AppSettings::parse(c.text);
        EXPECT_EQ(s.language.has_value(), c.hasLanguage) << c.text;
        EXPECT_EQ(s.soundOn, c.sound) << c.text;
        EXPECT_FLOAT_EQ(s.volume, c.volume) << c.text;
    }
}

TEST_F(SettingsTest, AFileThatIsNotJsonIsSetAsideAndTheDefaultsUsed) {
    // The broken text has to be stored before reload() looks for it, hence the flush.
    DataFiles::save(AppSettings::kFileName, "{broken");
    DataFiles::flush();
    AppSettings::reload();
    EXPECT_TRUE(AppSettings::current().soundOn);
    EXPECT_FALSE(DataFiles::exists(AppSettings::kFileName));
    // The damaged text is kept under a new name, which frees the usual name for the next save.
    EXPECT_TRUE(DataFiles::exists(AppSettings::kFileName + ".bad1"));
}

}  // namespace
}  // namespace phone_test
