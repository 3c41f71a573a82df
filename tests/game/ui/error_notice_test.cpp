// The error notice: its life (zihui seconds, 0 = the end of the frame), several at once, a template
// without its behaviour, the manager's instance, and the panel pair.

#include "tests/support/EngineTest.h"

#include "engine/assets/Template.h"
#include "engine/core/Behaviour.h"
#include "engine/ui/Text.h"
#include "game/ui/ErrorContorl.h"
#include "game/ui/GameManager.h"
#include "game/ui/GoJiLEI.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using tumblet::GameObject;
using tumblet::Ref;
using tumblet::Template;
using tumblet::Text;

/// Runs a function once, in its per-frame hook (so that a call happens inside a frame).
class CallInUpdate : public tumblet::Behaviour {
public:
    std::function<void()> call;
    void onUpdate() override {
        // The member is emptied before the function runs, so a function that sets call again
        // queues the next run instead of losing it.
        if (call) std::exchange(call, nullptr)();
    }
};

class ErrorNoticeTest : public tumblet::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeNotice("Notice", 0.3f);
        parent = &engine->createObject("Notices");
        manager = &engine->createObject("Manager").addComponent<GameManager>();
        manager->parent = &parent->transform();
        manager->go = Template::named("Notice");
        // The manager sets its instance on its first frame, so this frame must pass before a test
        // adds a second manager and compares the two.
        frames(1);
    }

    // One name serves as the file name, the root object's name and the first part of the lab path:
    // Notice gives templates/Notice.json and Notice/Label. The three must stay in step for the
    // path to lead to the child holding the Text.
    void writeNotice(const std::string& name, float zihui) {
        writeAsset("templates/" + name + ".json", R"({"name": ")" + name + R"(", "position": [0, 120, 0],
            "components": [{"type": "ErrorContorl", "zihui": )" +
                                                      std::to_string(zihui) + R"(, "lab": ")" + name + R"(/Label"}],
            "children": [{"name": "Label", "components": [{"type": "Text"}]}]})");
    }

    // Collects the notices present now, in child order, as Refs that can outlive them. An object
    // already marked destroyed may still be listed as a child, so it is skipped.
    std::vector<Ref<GameObject>> notices() const {
        std::vector<Ref<GameObject>> out;
        for (auto* c : parent->transform().children())
            if (!c->gameObject().isDestroyed()) out.emplace_back(&c->gameObject());
        return out;
    }
    // A Ref tests false once its object is gone, so counting over a list taken earlier follows
    // those same notices and ignores newer ones.
    static int alive(const std::vector<Ref<GameObject>>& refs) {
        int n = 0;
        for (const auto& r : refs) n += r ? 1 : 0;
        return n;
    }

    GameObject* parent = nullptr;
    GameManager* manager = nullptr;
};

TEST_F(ErrorNoticeTest, ANoticeShowsItsMessageUnderTheParentAndLeavesAfterZihuiSeconds) {
    manager->GenterError("网络错误，请重新登陆");
    const auto shown = notices();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->transform().getChild(0).gameObject().getComponent<Text>()->text(), "网络错误，请重新登陆");
    EXPECT_EQ(shown[0]->transform().localPosition(), (tumblet::Vec3{0, 120, 0})) << "the template's placement";
    // A frame lasts 0.02 s here: 14 of them give 0.28 s, just short of the 0.3 s set in SetUp, and
    // the next one reaches it.
    frames(14);  // 0.28 s
    EXPECT_EQ(alive(shown), 1);
    frames(1);  // 0.30 s
    EXPECT_EQ(alive(shown), 0);
}

TEST_F(ErrorNoticeTest, ThreeNoticesInOneFrameAreShownTogetherAndEachLeavesOnItsOwn) {
    manager->GenterError("one");
    manager->GenterError("two");
    manager->GenterError("three");
    const auto shown = notices();
    ASSERT_EQ(shown.size(), 3u);
    std::vector<std::string> texts;
    for (const auto& n : shown) texts.push_back(n->transform().getChild(0).gameObject().getComponent<Text>()->text());
    EXPECT_THAT(texts, ::testing::ElementsAre("one", "two", "three"));
    // After these 5 frames and the 10 below, the first three are 0.3 s old and leave, while four
    // is only 0.2 s old; the last 5 frames bring it to 0.3 s as well.
    frames(5);
    manager->GenterError("four");  // 0.1 s later
    frames(10);
    EXPECT_EQ(alive(shown), 0);
    EXPECT_EQ(notices().size(), 1u);
    frames(5);
    EXPECT_TRUE(notices().empty());
}

TEST_F(ErrorNoticeTest, ZihuiZeroRemovesTheNoticeAtTheEndOfTheCurrentFrame) {
    writeNotice("Instant", 0);
    manager->go = Template::named("Instant");
    std::vector<Ref<GameObject>> shown;
    bool seenInsideTheFrame = false;
    auto& caller = engine->createObject("Caller").addComponent<CallInUpdate>();
    frames(1);
    // The locals are captured by reference, which holds because the function runs inside the
    // frames call below, while they still exist.
    caller.call = [&] {
        manager->GenterError("gone soon");
        shown = notices();
        seenInsideTheFrame = shown.size() == 1 && shown[0];
    };
    frames(1);
    EXPECT_TRUE(seenInsideTheFrame);
    EXPECT_EQ(alive(shown), 0);
}

TEST_F(ErrorNoticeTest, ATemplateWithoutAnErrorContorlFailsAfterTheCopyIsSpawned) {
    writeAsset("templates/Bare.json", R"({"name": "Bare"})");
    manager->go = Template::named("Bare");
    // The copy is already under the parent when the lookup of its component fails, and the throw
    // does not remove it, hence the one notice counted next.
    EXPECT_THROW(manager->GenterError("x"), tumblet::NullReferenceError);
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(ErrorNoticeTest, TheManagerSetsItsInstanceOnItsFirstFrame) {
    GameObject& g = engine->createObject("Second");
    auto& second = g.addComponent<GameManager>();
    // Adding the component leaves the first manager in place; the newer one replaces it only when
    // its own first frame runs.
    EXPECT_EQ(GameManager::instance.get(), manager) << "not on creation";
    frames(1);
    EXPECT_EQ(GameManager::instance.get(), &second);
}

TEST_F(ErrorNoticeTest, APanelPairOpensShadeFirstAndEitherSideCanCloseIt) {
    GameObject& panel = engine->createObject("Panel");
    GameObject& shade = engine->createObject("Shade");
    panel.setActive(false);
    shade.setActive(false);
    auto& pair = engine->createObject("Pair").addComponent<GoJiLEI>();
    pair.xianshi = panel;
    pair.yinying = shade;

    manager->OpenPlant(pair);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_TRUE(shade.activeSelf());
    pair.Close();
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(shade.activeSelf());
    pair.Open();
    manager->ClosePlant(pair);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(shade.activeSelf());

    // An empty panel fails after the shade was handled: the shade is already shown.
    pair.xianshi.reset();
    // ClosePlant hid the shade just above, so finding it active afterwards can only come from this
    // failed call.
    EXPECT_THROW(pair.Open(), tumblet::NullReferenceError);
    EXPECT_TRUE(shade.activeSelf());
}

}  // namespace
