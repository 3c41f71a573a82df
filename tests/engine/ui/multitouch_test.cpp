// Several fingers on the UI at once: each finger is its own pointer with its own capture, and
// on-screen key buttons hold their keys while any finger holds them.

#include "tests/support/EngineTest.h"

#include "engine/assets/Dump.h"
#include "engine/core/Behaviour.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/KeyButton.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/PressLook.h"
#include "engine/ui/UiSystem.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace tumblet::test {

/// Logs the pointer events it gets as "<object>:<event>:<pointer id>".
class FingerProbe : public Behaviour, public PointerHandler {
    TUMBLET_COMPONENT(FingerProbe)
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    void onPointerDown(const PointerEventData& e) override { note("down", e); }
    void onDrag(const PointerEventData& e) override { note("drag", e); }
    void onPointerUp(const PointerEventData& e) override { note("up", e); }
    void onPointerClick(const PointerEventData& e) override { note("click", e); }

private:
    void note(const char* what, const PointerEventData& e) {
        log().push_back(name() + ":" + what + ":" + std::to_string(e.pointerId));
    }
};
TUMBLET_REFLECT(FingerProbe) {}

/// Reads the keys of an on-screen pad the way the platformer's hero reads the keyboard.
class KeyReader : public Behaviour {
    TUMBLET_COMPONENT(KeyReader)
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    void onFixedUpdate() override {
        if (Input::getKeyDown(Key::J)) log().push_back("f" + std::to_string(Time::frameCount()) + "-step:J down");
    }
    void onUpdate() override {
        const std::string f = "f" + std::to_string(Time::frameCount());
        if (Input::getKeyDown(Key::J)) log().push_back(f + ":J down");
        if (Input::getKeyUp(Key::J)) log().push_back(f + ":J up");
        if (Input::getKeyDown(Key::Left)) log().push_back(f + ":Left down");
        if (Input::getKeyUp(Key::Left)) log().push_back(f + ":Left up");
    }
};
TUMBLET_REFLECT(KeyReader) {}

namespace {

// A 1000 x 1000 screen: "Left" at the lower left, "Jump" at the lower right.
std::string padScene(const char* leftComponent, const char* jumpComponent) {
    return std::string(R"({"settings": {"referenceResolution": [1000, 1000]}, "objects": [
        {"name": "Reader", "components": [{"type": "KeyReader"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Left", "components": [
            {"type": "RectTransform", "anchoredPosition": [-300, -300], "sizeDelta": [200, 200]},
            {"type": "Image"}, )") +
           leftComponent + R"(]},
          {"name": "Jump", "components": [
            {"type": "RectTransform", "anchoredPosition": [300, -300], "sizeDelta": [200, 200]},
            {"type": "Image"}, )" +
           jumpComponent + "]}]}]}";
}
constexpr Vec2 kLeft{200, 200}, kJump{800, 200};

class MultiTouchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FingerProbe::log().clear();
        KeyReader::log().clear();
    }
};

TEST_F(MultiTouchTest, EachFingerHasItsOwnCapture) {
    writeAsset("scenes/pad.json", padScene(R"({"type": "FingerProbe"})", R"({"type": "FingerProbe"})"));
    engine->loadSceneNow("pad");
    // The thumb lands on Left and slides off it; the other finger taps Jump twice meanwhile.
    script->pointer(2, PointerAction::Down, kLeft, 0);
    script->pointer(3, PointerAction::Down, kJump, 1);
    script->pointer(3, PointerAction::Move, Vec2{500, 500}, 0);
    script->pointer(4, PointerAction::Up, kJump, 1);
    script->pointer(5, PointerAction::Down, kJump, 1);
    script->pointer(5, PointerAction::Up, Vec2{810, 210}, 1);
    script->pointer(6, PointerAction::Up, Vec2{520, 500}, 0);
    frames(3);
    EXPECT_EQ(engine->module<UiSystem>().captured(0), engine->find("Left"));
    EXPECT_EQ(engine->module<UiSystem>().captured(1), engine->find("Jump"));
    EXPECT_EQ(engine->module<UiSystem>().captured(), engine->find("Left")) << "the first finger is the primary one";
    frames(4);
    EXPECT_THAT(FingerProbe::log(),
                ElementsAre("Left:down:0",                                              // frame 2
                            "Left:drag:0", "Jump:down:1",                               // frame 3
                            "Jump:up:1", "Jump:click:1",                                // frame 4
                            "Jump:down:1", "Jump:drag:1", "Jump:up:1", "Jump:click:1",  // frame 5
                            "Left:drag:0", "Left:up:0"));                               // frame 6: released away, no click
    EXPECT_EQ(engine->module<UiSystem>().captured(0), nullptr);
}

TEST_F(MultiTouchTest, AKeyButtonHoldsItsKeyWhileAFingerHoldsIt) {
    writeAsset("scenes/pad.json", padScene(R"({"type": "KeyButton", "key": "Left"})", R"({"type": "KeyButton", "key": "J"})"));
    engine->loadSceneNow("pad");
    auto* left = engine->find("Left")->getComponent<KeyButton>();
    script->pointer(2, PointerAction::Down, kLeft, 0);           // thumb on Left
    script->pointer(3, PointerAction::Down, kJump, 1);           // tap Jump ...
    script->pointer(3, PointerAction::Move, Vec2{500, 500}, 0);  // (the thumb slides off: Left stays held)
    script->pointer(4, PointerAction::Up, kJump, 1);             // ... and release it
    script->pointer(5, PointerAction::Down, kLeft, 2);           // a second finger on Left too
    script->pointer(6, PointerAction::Up, Vec2{500, 500}, 0);    // the thumb lifts: still held by finger 2
    frames(5);
    EXPECT_TRUE(left->held());
    EXPECT_TRUE(engine->input().key(Key::Left));
    EXPECT_FALSE(engine->input().key(Key::J));
    frames(1);
    EXPECT_TRUE(engine->input().key(Key::Left)) << "one finger still holds it";
    script->pointer(8, PointerAction::Up, kLeft, 2);
    frames(2);
    EXPECT_FALSE(engine->input().key(Key::Left));
    EXPECT_FALSE(left->held());
    // The press counts from the UI step of its frame on: the per-frame hooks of that frame see it,
    // and the first physics step after it (the next frame's) sees it once.
    EXPECT_THAT(KeyReader::log(), ElementsAre("f2:Left down", "f3:J down", "f4-step:J down", "f4:J up", "f8:Left up"));

    const auto dump = SceneDump::dump(*engine);
    for (const auto& o : dump["objects"]) {
        if (o["path"] == "Canvas/Jump") { EXPECT_EQ(o["components"][2]["fields"]["key"], "J"); }
    }
}

TEST_F(MultiTouchTest, APressedLookLastsWhileAnyFingerHoldsAndIsUndoneByHiding) {
    writeAsset(
        "scenes/pad.json",
        padScene(R"({"type": "PointerBindings"}, {"type": "PressLook", "pressedColor": "#8080ffff", "pressedScale": 0.9})",
                 R"({"type": "KeyButton", "key": "J", "pressedColor": "#ff0000ff"}, {"type": "PressLook", "tint": false})"));
    engine->loadSceneNow("pad");
    GameObject& left = *engine->find("Left");
    GameObject& jump = *engine->find("Jump");
    const Graphic& leftImage = *left.getComponent<Graphic>();
    const Color pressed{128 / 255.0f, 128 / 255.0f, 1, 1};
    script->pointer(2, PointerAction::Down, kLeft, 0);
    script->pointer(3, PointerAction::Down, kLeft, 1);  // a second finger on the same element
    script->pointer(3, PointerAction::Down, kJump, 2);
    script->pointer(4, PointerAction::Up, kLeft, 0);
    frames(2);
    EXPECT_EQ(leftImage.stateTint(), pressed);
    EXPECT_NEAR(left.transform().localScale().x, 0.9f, 1e-5f);
    frames(2);
    EXPECT_EQ(leftImage.stateTint(), pressed) << "finger 1 still holds it";
    EXPECT_NEAR(left.transform().localScale().x, 0.9f, 1e-5f) << "not shrunk twice";
    EXPECT_EQ(jump.getComponent<Graphic>()->stateTint(), Color(1, 0, 0, 1)) << "the key button's own tint stays";
    EXPECT_NEAR(jump.transform().localScale().y, 0.92f, 1e-5f);
    script->pointer(5, PointerAction::Up, kLeft, 1);
    frames(1);
    EXPECT_EQ(leftImage.stateTint(), Color::white());
    EXPECT_EQ(left.transform().localScale(), Vec3(1, 1, 1));
    jump.setActive(false);  // hidden while held: back to its resting look
    EXPECT_EQ(jump.transform().localScale(), Vec3(1, 1, 1));
    EXPECT_FALSE(jump.getComponent<PressLook>()->held());
}

TEST_F(MultiTouchTest, AKeyButtonReleasesItsKeyWhenHiddenOrDestroyed) {
    writeAsset("scenes/pad.json", padScene(R"({"type": "KeyButton", "key": "Left"})", R"({"type": "KeyButton", "key": "J"})"));
    engine->loadSceneNow("pad");
    script->pointer(2, PointerAction::Down, kLeft, 0);
    script->pointer(2, PointerAction::Down, kJump, 1);
    frames(2);
    ASSERT_TRUE(engine->input().key(Key::Left));
    engine->find("Left")->setActive(false);  // between frames: the next frame sees the release
    engine->destroy(*engine->find("Jump"));  // at the end of the next frame
    frames(1);
    EXPECT_FALSE(engine->input().key(Key::Left));
    EXPECT_TRUE(engine->input().key(Key::J));
    script->pointer(4, PointerAction::Up, kLeft, 0);
    script->pointer(4, PointerAction::Up, kJump, 1);
    frames(2);
    EXPECT_FALSE(engine->input().key(Key::J));
    EXPECT_THAT(KeyReader::log(), ElementsAre("f2:J down", "f2:Left down", "f3-step:J down", "f3:Left up", "f4:J up"))
        << "the fingers lifting later change nothing";
}

TEST_F(MultiTouchTest, PressBindingsRunOnTheFirstFingerAndReleaseOnTheLast) {
    writeAsset("scenes/pad.json", padScene(R"({"type": "PointerBindings",
        "onPress": [{"target": "Canvas/Jump", "component": "GameObject", "method": "setActive", "argument": false}],
        "onRelease": [{"target": "Canvas/Jump", "component": "GameObject", "method": "setActive", "argument": true}]})",
                                           R"({"type": "FingerProbe"})"));
    engine->loadSceneNow("pad");
    script->pointer(2, PointerAction::Down, kLeft, 0);
    script->pointer(3, PointerAction::Down, kLeft, 1);
    script->pointer(4, PointerAction::Up, kLeft, 0);
    frames(4);
    EXPECT_EQ(engine->find("Jump"), nullptr) << "still held by the second finger";
    script->pointer(5, PointerAction::Up, kLeft, 1);
    frames(1);
    EXPECT_NE(engine->find("Jump"), nullptr);
}

// Fingers that stay down through a scene load press what lies under them in the new scene: a key
// button holds its key again and a handler gets the press; lifting them later is a release but no
// click (the new scene never saw them land).
TEST_F(MultiTouchTest, FingersHeldThroughASceneLoadPressTheNewScene) {
    writeAsset("scenes/pad.json", padScene(R"({"type": "KeyButton", "key": "Left"})", R"({"type": "FingerProbe"})"));
    engine->loadSceneNow("pad");
    script->pointer(2, PointerAction::Down, kLeft, 0);
    script->pointer(2, PointerAction::Down, kJump, 1);
    frames(2);
    ASSERT_TRUE(Input::getKey(Key::Left));
    FingerProbe::log().clear();
    engine->loadScene("pad");  // a death or a checkpoint reload
    frames(2);
    EXPECT_TRUE(Input::getKey(Key::Left)) << "the held finger holds the new scene's key button";
    EXPECT_EQ(engine->module<UiSystem>().captured(0), engine->find("Left"));
    EXPECT_EQ(engine->module<UiSystem>().captured(1), engine->find("Jump"));
    EXPECT_THAT(FingerProbe::log(), ElementsAre("Jump:down:1"));
    script->pointer(5, PointerAction::Up, kJump, 1);
    script->pointer(5, PointerAction::Up, kLeft, 0);
    frames(2);
    EXPECT_THAT(FingerProbe::log(), ElementsAre("Jump:down:1", "Jump:up:1"));
    EXPECT_FALSE(Input::getKey(Key::Left));
}

TEST_F(MultiTouchTest, AnUnknownKeyNameFailsTheLoad) {
    writeAsset("scenes/pad.json", padScene(R"({"type": "KeyButton", "key": "Hyper"})", R"({"type": "FingerProbe"})"));
    try {
        engine->loadSceneNow("pad");
        FAIL() << "the scene loaded";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("assets/scenes/pad.json: /objects/1/children/0/components/2/key: expected a key name"));
    }
}

}  // namespace
}  // namespace tumblet::test
