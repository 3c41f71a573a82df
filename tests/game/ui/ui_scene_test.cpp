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
            EXPECT_THAT(t->text(), ::testing::Not(::testing::StartsWith(ReadTextConfig::kErrorText)))
                << t->gameObject().name();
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
    frames(1);   // 0.30 s
    EXPECT_EQ(notices.childCount(), 0);
}

} // namespace
