// Keys and pointers as behaviours read them: presses held for exactly one physics step, the
// primary pointer among several fingers, fingers from SDL touch events and from input scripts.

#include "tests/support/EngineTest.h"

#include "engine/core/Behaviour.h"
#include "engine/input/SdlInput.h"
#include "engine/reflect/TypeBuilder.h"

#include <nlohmann/json.hpp>

#include <SDL.h>
#include <gmock/gmock.h>

#include <map>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace tumblet::test {

/// Records every Z press and release it reads, as "f<frame>s<step>:down" inside physics steps and
/// "f<frame>:down" in per-frame hooks.
class PressRecorder : public Behaviour {
    TUMBLET_COMPONENT(PressRecorder)
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    void onFixedUpdate() override {
        // The counter goes up in each step, even when nothing is logged, so s1 is the frame's
        // first step. A new map entry starts at 0.
        const std::string at = "f" + std::to_string(Time::frameCount()) + "s" + std::to_string(++m_step[Time::frameCount()]);
        if (Input::getKeyDown(Key::Z)) log().push_back(at + ":down");
        if (Input::getKeyUp(Key::Z)) log().push_back(at + ":up");
        if (Input::getMouseButtonDown(0)) log().push_back(at + ":pointerDown");
    }
    // Pointer presses are not logged here, so a pointerDown entry can come from a physics step
    // alone.
    void onUpdate() override {
        const std::string at = "f" + std::to_string(Time::frameCount());
        if (Input::getKeyDown(Key::Z)) log().push_back(at + ":down");
        if (Input::getKeyUp(Key::Z)) log().push_back(at + ":up");
    }

private:
    std::map<int, int> m_step;
};
TUMBLET_REFLECT(PressRecorder) {}

namespace {

struct StepCase {
    const char* name;
    std::vector<double> frameLengths;  // one per frame, from frame 1
    int pressFrame, releaseFrame;      // 0: none
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument type and prints the case's name in messages instead of its raw
// bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class PressesAndPhysicsSteps : public EngineTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PressesAndPhysicsSteps, AreSeenByExactlyOneStep) {
    const StepCase& c = GetParam();
    PressRecorder::log().clear();
    engine->createObject("Recorder").addComponent<PressRecorder>();
    // Frame numbers count from the first engine->frame call below, so the script must be filled
    // before the loop.
    if (c.pressFrame) script->key(c.pressFrame, Key::Z, true);
    if (c.releaseFrame) script->key(c.releaseFrame, Key::Z, false);
    for (double dt : c.frameLengths) engine->frame(dt);
    // The whole log is compared, so a second sighting of the same press fails too. In
    // ManyFramesWithoutAStep, frames 2 to 6 add 5 x 0.004 = 0.02 s, so the press of frame 2
    // reaches its step in frame 6; the step in frame 7 must see nothing.
    EXPECT_THAT(PressRecorder::log(), ElementsAreArray(c.expected));
}

// Physics steps are 0.02 s; every case presses from frame 2 on.
INSTANTIATE_TEST_SUITE_P(
    Table, PressesAndPhysicsSteps,
    ::testing::Values(
        StepCase{"OneStepPerFrame", {0.02, 0.02, 0.02}, 2, 3, {"f2s1:down", "f2:down", "f3s1:up", "f3:up"}},
        StepCase{"AFrameWithoutAStepKeepsThePressForTheNextFrame", {0.02, 0.01, 0.01, 0.02}, 2, 0, {"f2:down", "f3s1:down"}},
        StepCase{"AFrameWithTwoStepsActsOnce", {0.02, 0.04, 0.04}, 2, 3, {"f2s1:down", "f2:down", "f3s1:up", "f3:up"}},
        StepCase{"PressAndReleaseBetweenTwoStepsAreBothSeen",
                 {0.02, 0.005, 0.005, 0.01},
                 2,
                 3,
                 {"f2:down", "f3:up", "f4s1:down", "f4s1:up"}},
        StepCase{"ManyFramesWithoutAStep", {0.02, 0.004, 0.004, 0.004, 0.004, 0.004, 0.02}, 2, 0, {"f2:down", "f6s1:down"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, APausedGameKeepsAPressForTheFirstStepAfterIt) {
    PressRecorder::log().clear();
    engine->createObject("Recorder").addComponent<PressRecorder>();
    frames(1);
    engine->time().timeScale = 0;
    script->key(3, Key::Z, true);
    script->pointer(3, PointerAction::Down, Vec2{10, 10});
    // Frames 2 to 4 run without a physics step, but the per-frame hook still runs and logs
    // f3:down.
    frames(3);
    engine->time().timeScale = 1;
    // Frame 5 has the first step and takes both presses. Frame 6 has a step as well and must add
    // nothing.
    frames(2);
    EXPECT_THAT(PressRecorder::log(), ElementsAre("f3:down", "f5s1:down", "f5s1:pointerDown"));
}

// --- key holds (on-screen keys) ------------------------------------------------------------------

InputEvent keyEvent(Key k, bool down) {
    InputEvent e;
    e.key = k;
    e.down = down;
    return e;
}

TEST(InputStateTest, HoldsAndTheKeyboardTogetherMakeOnePressAndOneRelease) {
    InputState in;
    // A hold acts at once, with no beginFrame, while pushed keyboard events are seen after the
    // next beginFrame.
    in.holdKey(Key::J);
    EXPECT_TRUE(in.key(Key::J));
    EXPECT_TRUE(in.keyDown(Key::J)) << "a hold is a press at once";
    in.push(keyEvent(Key::J, true));
    in.beginFrame();
    EXPECT_TRUE(in.key(Key::J));
    EXPECT_FALSE(in.keyDown(Key::J)) << "the keyboard pressing a held key is no new press";
    in.holdKey(Key::J);  // a second finger on another button with the same key
    // Two holds less one leaves one. The keyboard lets go in the same frame, so this remaining
    // hold alone keeps J down.
    in.releaseKey(Key::J);
    in.push(keyEvent(Key::J, false));
    in.beginFrame();
    EXPECT_TRUE(in.key(Key::J)) << "one hold is left";
    EXPECT_FALSE(in.keyUp(Key::J));
    in.releaseKey(Key::J);
    EXPECT_FALSE(in.key(Key::J));
    // The last hold ending is a release at once, like the press at the start. The keyboard had
    // already let go.
    EXPECT_TRUE(in.keyUp(Key::J));
    in.releaseKey(Key::J);  // one release too many changes nothing
    in.beginFrame();
    EXPECT_FALSE(in.key(Key::J));
    EXPECT_FALSE(in.keyUp(Key::J));
}

// --- pointers ------------------------------------------------------------------------------------

InputEvent pointerEvent(PointerAction a, int id, std::optional<Vec2> at = std::nullopt) {
    InputEvent e;
    e.kind = InputEvent::Kind::Pointer;
    e.pointer = a;
    e.pointerId = id;
    // The position is optional: an event without one, such as a scripted lift, says nothing about
    // where the pointer is.
    e.position = at;
    return e;
}

TEST(InputStateTest, ThePrimaryPointerIsTheFirstDownUntilItLifts) {
    InputState in;
    in.push(pointerEvent(PointerAction::Move, kMousePointer, Vec2{5, 5}));
    in.beginFrame();
    EXPECT_EQ(in.pointerPosition(), (Vec2{5, 5})) << "the hovering mouse moves the pointer";
    in.push(pointerEvent(PointerAction::Down, 0, Vec2{100, 100}));
    in.push(pointerEvent(PointerAction::Down, 1, Vec2{800, 100}));
    // Both fingers land within one frame; the one pushed first becomes primary.
    in.beginFrame();
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.primaryPointer(), 0);
    EXPECT_EQ(in.pointerDownPosition(), (Vec2{100, 100}));
    // The hovering mouse is not counted, as it has not been pressed.
    ASSERT_EQ(in.pointers().size(), 2u);
    EXPECT_EQ(in.pointers()[1].id, 1);
    EXPECT_TRUE(in.pointers()[1].down);
    in.push(pointerEvent(PointerAction::Move, 1, Vec2{850, 120}));
    in.push(pointerEvent(PointerAction::Move, kMousePointer, Vec2{1, 1}));
    in.beginFrame();
    EXPECT_EQ(in.pointerPosition(), (Vec2{100, 100})) << "other pointers do not move the primary one";
    EXPECT_EQ(in.pointer(1)->position, (Vec2{850, 120}));
    // The down flag lasts for the frame of the press, though the finger is still on the screen.
    EXPECT_FALSE(in.pointer(1)->down);
    in.push(pointerEvent(PointerAction::Up, 0, Vec2{110, 100}));
    in.beginFrame();
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
    // A lifted pointer stays listed for this one frame so that its up flag can be read.
    EXPECT_TRUE(in.pointer(0)->up);
    in.push(pointerEvent(PointerAction::Move, 1, Vec2{860, 120}));
    in.beginFrame();
    EXPECT_FALSE(in.pointerHeld()) << "a finger still down does not take over without a new press";
    // With no primary pointer held, the position stays where the last one lifted.
    EXPECT_EQ(in.pointerPosition(), (Vec2{110, 100}));
    EXPECT_EQ(in.pointer(0), nullptr) << "a lifted pointer is forgotten the frame after";
    in.push(pointerEvent(PointerAction::Down, 2, Vec2{300, 300}));
    in.beginFrame();
    EXPECT_TRUE(in.pointerDown());
    // Finger 1 has been down for longer, but a new press is what makes a pointer primary.
    EXPECT_EQ(in.primaryPointer(), 2);
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(SdlFingersTest, EachFingerIsAPointerNumberedFromZero) {
    SdlInput source;
    InputState in;
    source.setWindowSize({500, 1000}, {500, 1000});
    auto frame = [&](std::initializer_list<SDL_Event> events) {
        // The events go to the source first, poll passes them to the state, and beginFrame makes
        // them readable. The checks below rely on this order.
        for (const SDL_Event& e : events) source.handle(e);
        source.poll(in, 1);
        in.beginFrame();
    };
    // The ids 70 and 93 are SDL's own and can be any number; pointers are numbered 0 and 1 in the
    // order of landing.
    frame({finger(SDL_FINGERDOWN, 70, 0.2f, 0.5f), finger(SDL_FINGERDOWN, 93, 0.8f, 0.5f)});
    ASSERT_EQ(in.pointers().size(), 2u);
    EXPECT_EQ(in.pointers()[0].id, 0);
    EXPECT_EQ(in.pointers()[1].id, 1);
    EXPECT_EQ(in.pointer(1)->position, (Vec2{400, 500}));
    frame({finger(SDL_FINGERUP, 70, 0.2f, 0.5f), finger(SDL_FINGERMOTION, 93, 0.9f, 0.25f), finger(SDL_FINGERMOTION, 12, 0, 0)});
    EXPECT_TRUE(in.pointer(0)->up);
    // SDL gives positions as fractions of the window with y going down, while the engine's y goes
    // up: 0.9 x 500 = 450 and (1 - 0.25) x 1000 = 750. The earlier y of 0.5 reads the same either
    // way.
    EXPECT_EQ(in.pointer(1)->position, (Vec2{450, 750}));
    EXPECT_EQ(in.pointers().size(), 2u) << "a finger never seen landing is ignored";
    frame({finger(SDL_FINGERDOWN, 71, 0.5f, 0.5f)});
    // Finger 0 lifted in the frame before, so its number is free again. The new pointer is listed
    // behind finger 1, hence back().
    EXPECT_EQ(in.pointers().back().id, 0) << "the lowest free number is reused";
    EXPECT_TRUE(in.pointerDown()) << "the primary finger had lifted: the new one is primary";
}

// --- input scripts -------------------------------------------------------------------------------

TEST_F(EngineTest, ScriptedFingersArePointersOfTheirOwn) {
    script->load(nlohmann::json::parse(R"([
        {"frame": 1, "pointer": "down", "finger": 0, "screen": [10, 20]},
        {"frame": 1, "pointer": "down", "finger": 3, "screen": [30, 40]},
        {"frame": 2, "pointer": "up", "finger": 3}])"));
    frames(1);
    ASSERT_EQ(engine->input().pointers().size(), 2u);
    // The script's finger number is used as the pointer id, so a gap such as 0 and 3 is kept.
    EXPECT_EQ(engine->input().pointer(3)->position, (Vec2{30, 40}));
    EXPECT_EQ(engine->input().primaryPointer(), 0);
    frames(1);
    EXPECT_TRUE(engine->input().pointer(3)->up);
    // Lifting finger 3 leaves the primary finger 0 held.
    EXPECT_TRUE(engine->input().pointerHeld());

    for (const char* bad :
         {R"([{"frame": 1, "pointer": "down", "finger": -1}])", R"([{"frame": 1, "pointer": "down", "finger": "a"}])"}) {
        try {
            script->load(nlohmann::json::parse(bad), "in.json");
            // Reached when load accepts the bad entry without throwing.
            ADD_FAILURE() << bad;
        } catch (const LoadError& e) {
            // The name given to load and the entry's index lead the message, and a negative number
            // and a string get the same text.
            EXPECT_THAT(e.what(), HasSubstr("in.json: entry 0: \"finger\" must be a whole number 0..99"));
        }
    }
}

}  // namespace
}  // namespace tumblet::test
