// The shipped scene "ui", driven through its buttons with scripted pointer input: it loads with every
// label found in the table, the Scale layer dims its mask, the pausing layer stops the moving square,
// the language buttons switch and relabel, and the error button shows a notice.

#include "tests/support/EngineTest.h"

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/ui/ReadTextConfig.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using tumblet::GameObject;
using tumblet::PointerAction;
using tumblet::Text;
using tumblet::Transform;

class UiSceneTest : public tumblet::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerDataManager::ResetInstanceForTests();
        tumblet::Application::setLocaleTag("en-US");
    }
    void TearDown() override {
        tumblet::Application::setLocaleTag("en-US");
        tumblet::Time::setTimeScale(1);
        PlayerDataManager::ResetInstanceForTests();
        EngineTest::TearDown();
    }

    void load() {
        engine->loadSceneNow("ui");
        frames(2);
    }

    std::vector<Text*> localisedLabels() {
        std::vector<Text*> out;
        for (GameObject* r : engine->roots())
            for (Text* t : r->getComponentsInChildren<Text>(true))
                if (t->gameObject().name().starts_with("I18n_")) out.push_back(t);
        return out;
    }

    std::string table(const std::string& key) { return ReadTextConfig::_instance->GetText("UI", key); }
};

TEST_F(UiSceneTest, EveryLocalisedLabelIsFoundInTheTableInEachLanguage) {
    load();
    EXPECT_TRUE(logLinesWith("Error").empty()) << ::testing::PrintToString(tumblet::Log::lines());
    const auto labels = localisedLabels();
    ASSERT_GT(labels.size(), 20u);
    for (int index = 0; index <= 11; ++index) {
        SCOPED_TRACE(index);
        click("Canvas/Language" + std::to_string(index));
        for (Text* t : labels) {
            EXPECT_THAT(t->text(), ::testing::Not(::testing::StartsWith(ReadTextConfig::kErrorText))) << t->gameObject().name();
            EXPECT_FALSE(t->text().empty()) << t->gameObject().name();
        }
    }
}

TEST_F(UiSceneTest, TheSceneStartsInTheDeviceLanguage) {
    tumblet::Application::setLocaleTag("th-TH");
    load();
    EXPECT_EQ(at("Canvas/I18n_SceneTitle").getComponent<Text>()->text(), "เลเยอร์หน้าจอ");
    // Closed panels are relabelled too.
    EXPECT_EQ(at("Canvas/LayerFade/Panel/I18n_PanelFade").getComponent<Text>()->text(), table("PanelFade"));
}

TEST_F(UiSceneTest, TheScaleButtonOpensThePanelOverTheDimmedMaskAndItsCloseButtonClosesIt) {
    load();
    GameObject& panel = at("Canvas/LayerScale/Panel");
    GameObject& mask = at("Canvas/LayerScale/Mask");
    EXPECT_FALSE(panel.activeSelf());
    click("Canvas/RowScale/OpenButton");
    frames(30);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_TRUE(mask.activeSelf());
    EXPECT_NEAR(mask.getComponent<tumblet::Image>()->color().a, 0.78f, 1e-4);
    EXPECT_EQ(panel.transform().localScale(), (tumblet::Vec3{1, 1, 1}));

    // The mask covers the rows: the row's own close button is out of reach, the panel's is not.
    click("Canvas/RowScale/CloseButton");
    EXPECT_TRUE(panel.activeSelf());
    click("Canvas/LayerScale/Panel/CloseButton");
    frames(30);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(mask.activeSelf());
}

// The slide layer slides on its first open in the scene as on later ones: one frame after the click
// the panel has barely left its start place, six frames later it is on its way, not yet there.
TEST_F(UiSceneTest, TheMoveLayerSlidesOnItsFirstOpen) {
    load();
    GameObject& panel = at("Canvas/LayerMove/Panel");
    EXPECT_FALSE(panel.activeSelf());
    for (int open = 0; open < 2; ++open) {
        click("Canvas/RowMove/OpenButton");
        ASSERT_TRUE(panel.activeSelf());
        const float start = panel.transform().localPosition().x;
        EXPECT_EQ(start, -1100.0f) << "open " << open << ": the click frame shows the start place";
        frames(1, 0.01);
        const float one = panel.transform().localPosition().x;
        frames(5, 0.01);
        const float six = panel.transform().localPosition().x;
        EXPECT_GT(one, -1100.0f) << "open " << open;
        EXPECT_LT(one, -800.0f) << "open " << open;
        EXPECT_GT(six, one) << "open " << open;
        EXPECT_LT(six, -50.0f) << "open " << open;
        frames(40, 0.01);
        EXPECT_EQ(panel.transform().localPosition().x, 0.0f) << "open " << open;
        click("Canvas/LayerMove/Panel/CloseButton");
        frames(40, 0.01);
        EXPECT_FALSE(panel.activeSelf());
        EXPECT_EQ(panel.transform().localPosition().x, -1100.0f) << "closed at the start place";
    }
}

TEST_F(UiSceneTest, ThePauseLayerStopsTheSquareUntilResumed) {
    load();
    Transform& square = at("Canvas/Mover").transform();
    const float before = square.localPosition().x;
    frames(5);
    EXPECT_NE(square.localPosition().x, before) << "the square moves in scaled time";

    click("Canvas/RowPause/OpenButton");
    EXPECT_EQ(tumblet::Time::timeScale(), 0.0f);
    const float paused = square.localPosition().x;
    frames(60);
    EXPECT_EQ(square.localPosition().x, paused);
    EXPECT_TRUE(at("Canvas/LayerPause/Panel").activeSelf());

    click("Canvas/LayerPause/Panel/CloseButton");
    EXPECT_EQ(tumblet::Time::timeScale(), 1.0f);
    frames(30);
    EXPECT_FALSE(at("Canvas/LayerPause/Panel").activeSelf()) << "the fade-out ran to its end";
    EXPECT_NE(square.localPosition().x, paused);
}

TEST_F(UiSceneTest, ALanguageButtonSwitchesRecordsAndRelabels) {
    load();
    Text& title = *at("Canvas/I18n_SceneTitle").getComponent<Text>();
    EXPECT_EQ(title.text(), "UI layers");
    click("Canvas/Language2");
    EXPECT_EQ(title.text(), "طبقات الواجهة");
    EXPECT_EQ(PlayerDataManager::Instance().Data().savelanguage, tumblet::SystemLanguage::Arabic);
    click("Canvas/Language8");
    EXPECT_EQ(title.text(), "界面层");
    EXPECT_EQ(at("Canvas/LayerMove/Panel/I18n_PanelMove").getComponent<Text>()->text(), "这个面板从侧面滑入。");
}

TEST_F(UiSceneTest, TheErrorButtonShowsANoticeInTheCurrentLanguageForZihuiSeconds) {
    load();
    click("Canvas/Language11");
    Transform& notices = at("Canvas/Notices").transform();
    click("Canvas/ErrorButton");  // the notice appears in the frame of the release, the last one run
    ASSERT_EQ(notices.childCount(), 1);
    EXPECT_EQ(notices.getChild(0).getChild(0).gameObject().getComponent<Text>()->text(), "เครือข่ายผิดพลาด โปรดลองอีกครั้ง");
    frames(14);  // 0.28 s
    EXPECT_EQ(notices.childCount(), 1);
    frames(1);  // 0.30 s
    EXPECT_EQ(notices.childCount(), 0);
}

// The square is moved by code every frame while the window's turns move its track: it keeps
// bouncing along the track in either orientation, turned as often as the player likes.
TEST_F(UiSceneTest, TheSquareKeepsToItsTrackWhenTheWindowTurns) {
    engine->setHeadlessScreenSize({1080, 1920});
    load();
    Transform& square = at("Canvas/Mover").transform();
    Transform& track = at("Canvas/Track").transform();
    for (const tumblet::Vec2 screen : {tumblet::Vec2{2400, 1080}, tumblet::Vec2{1080, 1920}, tumblet::Vec2{1024, 768}}) {
        engine->setHeadlessScreenSize(screen);
        for (int i = 0; i < 90; ++i) {  // one and a half runs from end to end
            frames(1);
            EXPECT_EQ(square.position().y, track.position().y) << screen.x << "x" << screen.y << ", frame " << i;
            EXPECT_LE(std::abs(square.localPosition().x - track.localPosition().x), 380.5f)
                << screen.x << "x" << screen.y << ", frame " << i;
        }
    }
}

}  // namespace
