// Animation controllers: transitions per parameter kind, trigger consumption, exit time, events
// (times, once per pass, none after an early leave), normalised time, poses, and load errors.

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/assets/Dump.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/support/EngineTest.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include <string>
#include <vector>

namespace tumblet::test {

/// Writes down every animation event it receives, with the state it saw, in order.
class AnimEventLog : public Behaviour {
    TUMBLET_COMPONENT(AnimEventLog)
    static inline std::vector<std::string> calls;
    // Must be set before an event calls jumpTo, swap or rebind, which use it unchecked. The
    // methods that only log work without it, as in the scene loaded from files.
    Animator* animator = nullptr;
    void hit() { calls.push_back("hit"); }
    void mark(std::string what) { calls.push_back(what); }
    // Throws on purpose, so that a test can see what the animator does with an exception out of an
    // event method.
    void boom() { throw NullReferenceError("nothing to hit"); }
    void jumpTo(std::string state) {
        // Logged before the switch, so this entry stands ahead of whatever the new state adds.
        calls.push_back("jumpTo " + state);
        animator->play(state);
    }
    // The argument is a whole controller document as JSON text, because an event can hand its
    // method a text.
    void swap(std::string controller) {
        calls.push_back("swap");
        animator->setController(AnimatorController::fromJson(nlohmann::json::parse(controller), "swap.json", "swap"));
    }
    /// Binds the controller the animator has, by its asset name: the cache gives the same object.
    void rebind() {
        calls.push_back("rebind");
        animator->setController(animator->controllerName());
    }
    // A coroutine: the part before the wait is logged when the event starts it, the rest once 0.2
    // s of game time have passed and routines resume.
    Routine later() {
        calls.push_back("later begins");
        co_await WaitForSeconds{0.2f};
        calls.push_back("later ends");
    }
};

// Clip events find their methods by the names given here. A name that is not registered makes the
// controller fail to load, as the UnknownMethod case shows.
TUMBLET_REFLECT(AnimEventLog) {
    t.method("hit", &AnimEventLog::hit);
    t.method("mark", &AnimEventLog::mark);
    t.method("boom", &AnimEventLog::boom);
    t.method("jumpTo", &AnimEventLog::jumpTo);
    t.method("later", &AnimEventLog::later);
    t.method("swap", &AnimEventLog::swap);
    t.method("rebind", &AnimEventLog::rebind);
}

/// Sets a parameter in its per-frame hook (frame step 7).
class AnimDriver : public Behaviour {
    TUMBLET_COMPONENT(AnimDriver)
    Animator* animator = nullptr;
    // Starts at 0, which fails the "greater than 0" condition, so the animator stays put until the
    // test raises it.
    int speedValue = 0;
    void onUpdate() override { animator->setInteger("speed", speedValue); }
};

TUMBLET_REFLECT(AnimDriver) {}

/// Switches the animator to state "B" when its object is switched off.
class AnimSwitchOnDisable : public Behaviour {
    TUMBLET_COMPONENT(AnimSwitchOnDisable)
    Animator* animator = nullptr;
    void onDisable() override {
        // The pointer is null until the test assigns it; being switched off before that does
        // nothing.
        if (animator) animator->play("B");
    }
};

TUMBLET_REFLECT(AnimSwitchOnDisable) {}

namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Adds to EngineTest a ready-made animated object and a small two-state controller. Tests advance
// time with frames(count, step), and the first frame after a controller is set only starts its
// default state at time 0, so five frames of 0.1 s bring a clip to 0.4 s, not 0.5 s.
class AnimatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list is static and outlives a test, so entries of the test before would otherwise
        // show up here.
        AnimEventLog::calls.clear();
    }

    /// An object "Hero" with a child "Body" (sprite renderer, box collider), an event log and an
    /// Animator playing `controller` (a JSON document).
    Animator& make(const json& controller) {
        // May be called more than once in a test; each call makes a further root named "Hero" with
        // its own child, log and animator.
        GameObject& hero = engine->createObject("Hero");
        GameObject& body = engine->createObject("Body", &hero.transform());
        body.addComponent<SpriteRenderer>();
        body.addComponent<BoxCollider2D>();
        hero.addComponent<AnimEventLog>();
        Animator& a = hero.addComponent<Animator>();
        hero.getComponent<AnimEventLog>()->animator = &a;
        // Comes last because the clips' child paths, properties and event methods are bound to
        // what the object already has.
        a.setController(AnimatorController::fromJson(controller, "assets/anim/test.json", "anim/test.json"));
        return a;
    }

    // Builds state A with one transition to B under the given condition. B has no way out, so once
    // the condition has held the animator stays in B and a later frame cannot hide the move.
    static json twoStates(const json& parameter, const json& condition) {
        json c = json::parse(R"({"states": [{"name": "A", "transitions": [{"to": "B", "conditions": []}]}, {"name": "B"}]})");
        // json::array makes this a list of one parameter; braces alone can be taken for the object
        // itself.
        c["parameters"] = json::array({parameter});
        c["states"][0]["transitions"][0]["conditions"].push_back(condition);
        return c;
    }
};

// --- transitions per parameter kind ----------------------------------------------------------------

struct TransitionCase {
    // Becomes the suffix of the generated test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    const char* type;
    json condition;  // without "parameter"
    json value;      // what code sets before the frame
    // True when the second frame must find the animator in B, false when it must still be in A.
    bool moves;
};

// Joins the animator fixture to the table, so each row runs as a test of its own with a fresh
// engine.
class TransitionTable : public AnimatorTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionTable, ConditionDecidesTheSameFrame) {
    const TransitionCase& c = GetParam();
    json cond = c.condition;
    // Every row tests the same parameter, so its name is filled in here and not repeated in the
    // table.
    cond["parameter"] = "p";
    Animator& a = make(twoStates({{"name", "p"}, {"type", c.type}}, cond));
    frames(1);  // the default state starts
    // The frame that starts A must not leave it again, even where the condition already holds for
    // the parameter's first value.
    ASSERT_TRUE(a.isInState("A"));
    const std::string type = c.type;
    // A trigger has no value to set to false, so the last branch leaves it alone and the
    // TriggerNotSet row runs with nothing set.
    if (type == "int") a.setInteger("p", c.value.get<int>());
    else if (type == "float") a.setFloat("p", c.value.get<float>());
    else if (type == "bool") a.setBool("p", c.value.get<bool>());
    else if (c.value.get<bool>()) a.setTrigger("p");
    frames(1);
    EXPECT_EQ(a.currentStateName(), c.moves ? "B" : "A");
    // The streamed front() is evaluated only when the check fails, and then there is at least one
    // line to show.
    EXPECT_EQ(Log::lines().size(), 0u) << Log::lines().front();
}

// Each comparison has a row on its boundary: 0 is not greater than 0, and 2 is not less than 2.
// FloatGreaterEqual also needs the threshold kept as a float: 0.15f is slightly more than the
// double 0.15, so comparing against the double would wrongly move to B. The rows with an empty
// condition leave the mode to its default.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TransitionTable,
    ::testing::Values(TransitionCase{"IntGreaterAbove", "int", {{"mode", "greater"}, {"value", 0}}, 1, true},
                      TransitionCase{"IntGreaterEqual", "int", {{"mode", "greater"}, {"value", 0}}, 0, false},
                      TransitionCase{"IntLessBelow", "int", {{"mode", "less"}, {"value", 2}}, 1, true},
                      TransitionCase{"IntLessEqual", "int", {{"mode", "less"}, {"value", 2}}, 2, false},
                      TransitionCase{"IntEquals", "int", {{"mode", "equals"}, {"value", 3}}, 3, true},
                      TransitionCase{"IntEqualsOther", "int", {{"mode", "equals"}, {"value", 3}}, 2, false},
                      TransitionCase{"IntNotEqual", "int", {{"mode", "notEqual"}, {"value", 3}}, 2, true},
                      TransitionCase{"IntNotEqualSame", "int", {{"mode", "notEqual"}, {"value", 3}}, 3, false},
                      TransitionCase{"FloatGreaterAbove", "float", {{"mode", "greater"}, {"value", 0.15}}, 0.16, true},
                      TransitionCase{"FloatGreaterEqual", "float", {{"mode", "greater"}, {"value", 0.15}}, 0.15, false},
                      TransitionCase{"FloatLessBelow", "float", {{"mode", "less"}, {"value", -0.5}}, -0.6, true},
                      TransitionCase{"FloatLessAbove", "float", {{"mode", "less"}, {"value", -0.5}}, 0.0, false},
                      TransitionCase{"FloatEquals", "float", {{"mode", "equals"}, {"value", 0.25}}, 0.25, true},
                      TransitionCase{"FloatNotEqual", "float", {{"mode", "notEqual"}, {"value", 0.25}}, 0.25, false},
                      TransitionCase{"BoolTrue", "bool", {{"mode", "true"}}, true, true},
                      TransitionCase{"BoolTrueUnset", "bool", json::object(), false, false},
                      TransitionCase{"BoolFalse", "bool", {{"mode", "false"}}, false, true},
                      TransitionCase{"BoolFalseSet", "bool", {{"mode", "false"}}, true, false},
                      TransitionCase{"TriggerSet", "trigger", json::object(), true, true},
                      TransitionCase{"TriggerNotSet", "trigger", {{"mode", "set"}}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, AParameterSetByAPerFrameHookIsSeenThatFrame) {
    Animator& a =
        make(twoStates({{"name", "speed"}, {"type", "int"}}, {{"parameter", "speed"}, {"mode", "greater"}, {"value", 0}}));
    auto& driver = a.gameObject().addComponent<AnimDriver>();
    driver.animator = &a;
    // The hook writes 0 each frame, so the frames pass without a move.
    frames(3);
    EXPECT_TRUE(a.isInState("A"));
    // The hook passes this value on during the next frame. If transitions were tested before the
    // per-frame hooks, B would come one frame late and the check below would fail.
    driver.speedValue = 1;
    frames(1);
    EXPECT_TRUE(a.isInState("B"));
}

TEST_F(AnimatorTest, AllConditionsOfATransitionMustHold) {
    json c = twoStates({{"name", "speed"}, {"type", "int"}}, {{"parameter", "speed"}, {"mode", "greater"}, {"value", 0}});
    c["parameters"].push_back({{"name", "jump"}, {"type", "bool"}});
    // A second condition on the same transition: speed above 0 and jump false.
    c["states"][0]["transitions"][0]["conditions"].push_back({{"parameter", "jump"}, {"mode", "false"}});
    Animator& a = make(c);
    a.setInteger("speed", 1);
    // Now speed holds and jump does not; three frames show that one condition alone is not enough.
    a.setBool("jump", true);
    frames(3);
    EXPECT_TRUE(a.isInState("A"));
    // Clearing the flag is all that was left, so the move comes on the very next frame.
    a.setBool("jump", false);
    frames(1);
    EXPECT_TRUE(a.isInState("B"));
}

// --- triggers --------------------------------------------------------------------------------------

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItFires) {
    // A -atk-> B; B -atk-> A; any state -roll-> R, R back to A at its end.
    const json c = json::parse(R"({
      "parameters": [{"name": "atk", "type": "trigger"}, {"name": "roll", "type": "trigger"}],
      "states": [{"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "atk"}]}]},
                 {"name": "B", "transitions": [{"to": "A", "conditions": [{"parameter": "atk"}]}]},
                 {"name": "R", "clip": "r", "transitions": [{"to": "A", "exitTime": 1}]}],
      "anyState": [{"to": "R", "conditions": [{"parameter": "roll"}]}],
      "clips": {"r": {"length": 0.1}}})");
    Animator& a = make(c);
    frames(1);
    a.setTrigger("atk");
    frames(1);
    EXPECT_TRUE(a.isInState("B"));
    EXPECT_FALSE(a.getBool("atk"));  // consumed: B does not go straight back to A
    // B's only transition tests the same trigger, so a trigger left set would send it back to A
    // within these frames.
    frames(3);
    EXPECT_TRUE(a.isInState("B"));

    // An any-state trigger fires once; the trigger it did not test stays set for later.
    a.setTrigger("roll");
    frames(1);
    EXPECT_TRUE(a.isInState("R"));
    EXPECT_FALSE(a.getBool("roll"));
    a.setTrigger("atk");  // R has no "atk" transition: it waits
    frames(3);            // 0.06 s into a 0.1 s clip
    EXPECT_TRUE(a.isInState("R"));
    // Waiting in a state that does not test it neither clears the trigger nor lets it lapse.
    EXPECT_TRUE(a.getBool("atk"));
    frames(2);  // R ends, back in A
    EXPECT_TRUE(a.isInState("A"));
    frames(1);  // the waiting trigger moves A to B
    EXPECT_TRUE(a.isInState("B"));
    EXPECT_FALSE(a.getBool("atk"));

    // Set and taken back before a frame runs. B would go to A on this trigger, so staying in B
    // shows that the reset removed it.
    a.setTrigger("atk");
    a.resetTrigger("atk");
    frames(2);
    EXPECT_TRUE(a.isInState("B"));
}

TEST_F(AnimatorTest, AnAnyStateTransitionSkipsItsOwnStateUnlessToSelf) {
    json c = json::parse(R"({"parameters": [{"name": "go", "type": "bool"}],
      "states": [{"name": "A"}, {"name": "B", "clip": "b"}],
      "anyState": [{"to": "B", "conditions": [{"parameter": "go"}]}],
      "clips": {"b": {"length": 1}}})");
    Animator& a = make(c);
    // Stays true for the whole test, since a bool is not consumed. The any-state condition
    // therefore holds in every frame, also once B is playing.
    a.setBool("go", true);
    frames(5, 0.1);  // start, enter B, then B runs 0.3 s without restarting
    EXPECT_TRUE(a.isInState("B"));
    EXPECT_NEAR(a.normalizedTime(), 0.3f, 1e-5f);

    c["anyState"][0]["toSelf"] = true;
    // A second object with the changed controller; the first one keeps the controller it was
    // given.
    Animator& b = make(c);
    b.setBool("go", true);
    frames(5, 0.1);
    EXPECT_TRUE(b.isInState("B"));
    EXPECT_EQ(b.normalizedTime(), 0.0f);  // re-entered every frame
}

// --- exit time, events, normalised time -------------------------------------------------------------

json eventClipController(bool loop) {
    json c = json::parse(R"({"parameters": [{"name": "leave", "type": "trigger"}],
      "states": [{"name": "A", "clip": "a", "transitions": [{"to": "B", "exitTime": 1}, {"to": "C", "conditions": [{"parameter": "leave"}]}]},
                 {"name": "B", "clip": "b"},
                 {"name": "C"}],
      "clips": {"a": {"length": 1, "events": [{"time": 0, "method": "mark", "argument": "a0"}, {"time": 0.25, "method": "mark", "argument": "a25"},
                                              {"time": 0.5, "method": "mark", "argument": "a50"}, {"time": 1, "method": "mark", "argument": "a100"}]},
                "b": {"length": 1, "events": [{"time": 0, "method": "mark", "argument": "b0"}]}}})");
    // Looping does not disable the exit: with exitTime 1 the state still goes to B after one pass,
    // so a test that wants further passes has to remove the transitions.
    c["clips"]["a"]["loop"] = loop;
    return c;
}

TEST_F(AnimatorTest, EventsFireAtTheirTimesOnceEachAndTheEndEventBeforeTheExit) {
    Animator& a = make(eventClipController(false));
    frames(1, 0.1);  // A starts: its time-0 event
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("a0"));
    frames(2, 0.1);  // 0.2
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("a0"));
    // Speed multiplies the frame's time: the 0.2 s of the next frame move the clip on by 0.4.
    a.speed = 2;
    frames(1, 0.2);  // 0.2 -> 0.6 jumps over two events: both fire, in order
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("a0", "a25", "a50"));
    EXPECT_NEAR(a.normalizedTime(), 0.6f, 1e-5f);
    frames(1, 0.3);  // 0.6 -> 1.2 stops at the exit time 1: the end event, then B starts
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("a0", "a25", "a50", "a100", "b0"));
    EXPECT_TRUE(a.isInState("B"));
    // The 0.2 that went past the exit time is dropped, not carried into B.
    EXPECT_EQ(a.normalizedTime(), 0.0f);
    // At speed 2 this is 6 s, several times the length of B's clip, so a second b0 would have
    // shown.
    frames(10, 0.3);
    EXPECT_EQ(AnimEventLog::calls.size(), 5u);  // B does not loop: nothing more
    EXPECT_GT(a.normalizedTime(), 1.0f);        // and its normalised time grows on
}

TEST_F(AnimatorTest, AStateLeftEarlyFiresNoneOfItsLaterEvents) {
    Animator& a = make(eventClipController(true));
    // The clip stands at 0.3 here, with the events at 0.5 and 1 still to come.
    frames(4, 0.1);  // start, then 0.3: a0, a25
    a.setTrigger("leave");
    frames(1, 0.1);
    EXPECT_TRUE(a.isInState("C"));
    // Two more seconds in C, long enough for the events of A to turn up if they were still
    // pending.
    frames(20, 0.1);
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("a0", "a25"));
}

TEST_F(AnimatorTest, ALoopingStateFiresEveryEventOncePerPassAndItsNormalisedTimeGrows) {
    json c = eventClipController(true);
    // Otherwise the exit at time 1 would end the state after its first pass.
    c["states"][0]["transitions"] = json::array();  // no exit
    Animator& a = make(c);
    frames(1, 0.1);
    a.speed = 10;
    // 0.25 s at speed 10. One frame crosses two pass boundaries and has to fire the events of each
    // pass in turn.
    frames(1, 0.25);  // 2.5 passes in one frame
    EXPECT_NEAR(a.normalizedTime(), 2.5f, 1e-5f);
    // Pass 1: a0 (at start), a25, a50, a100; pass 2: a0, a25, a50, a100; pass 3: a0, a25, a50.
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("a0", "a25", "a50", "a100", "a0", "a25", "a50", "a100", "a0", "a25", "a50"));
    a.speed = 1;
    // The event at the middle of pass 3 fired when the clock landed on 2.5; from here on it must
    // not fire again, though the next frame starts from exactly that time.
    AnimEventLog::calls.clear();
    frames(4, 0.1);  // 2.5 -> 2.9
    EXPECT_TRUE(AnimEventLog::calls.empty());
    // At the boundary the end event of the old pass comes before the time-0 event of the new one.
    frames(2, 0.1);  // over 3.0: the end of pass 3 and the start of pass 4
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("a100", "a0"));
    // A wider tolerance than above, as the rounding of several added steps is in this value.
    EXPECT_NEAR(a.normalizedTime(), 3.1f, 1e-4f);
}

TEST_F(AnimatorTest, AnExitTimeWaitsForItsConditionsAndThenFiresAtOnce) {
    const json c = json::parse(R"({"parameters": [{"name": "ok", "type": "bool"}],
      "states": [{"name": "A", "clip": "a", "transitions": [{"to": "B", "exitTime": 0.5, "conditions": [{"parameter": "ok"}]}]}, {"name": "B"}],
      "clips": {"a": {"length": 1, "loop": true}}})");
    Animator& a = make(c);
    frames(8, 0.1);  // 0.7: past the exit time, condition false
    EXPECT_TRUE(a.isInState("A"));
    a.setBool("ok", true);
    // The clip is at 0.7 of its pass and the exit time at 0.5. The transition goes at once and
    // does not wait for 0.5 to come round again in the next pass.
    frames(1, 0.1);
    EXPECT_TRUE(a.isInState("B"));
}

TEST_F(AnimatorTest, AFaultInAnEventIsOneLogLineAndTheOthersStillRun) {
    const json c = json::parse(R"({"states": [{"name": "A", "clip": "a"}],
      "clips": {"a": {"length": 1, "events": [{"time": 0.1, "method": "boom"}, {"time": 0.2, "method": "hit"}]}}})");
    make(c);
    // Starts the state, then reaches 0.3, past both events.
    frames(4, 0.1);
    // The line names the class, the method and the object. The exception stays inside the event,
    // so the frame ends and the event at 0.2 still gets its call.
    EXPECT_EQ(logLinesWith("NullReferenceError in AnimEventLog.boom (Hero)").size(), 1u);
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("hit"));
}

TEST_F(AnimatorTest, AnEventThatSwitchesTheStateEndsTheOldStatesEvents) {
    const json c = json::parse(R"({"states": [{"name": "A", "clip": "a"}, {"name": "B", "clip": "b"}],
      "clips": {"a": {"length": 1, "events": [{"time": 0.1, "method": "jumpTo", "argument": "B"}, {"time": 0.2, "method": "hit"}]},
                "b": {"length": 1, "events": [{"time": 0, "method": "mark", "argument": "b0"}]}}})");
    Animator& a = make(c);
    frames(1, 0.1);
    frames(1, 0.3);  // passes 0.1 and 0.2; the first switches to B
    EXPECT_TRUE(a.isInState("B"));
    // One more frame lets B start and fire its time-0 event. "hit" never appears, although its
    // time was passed in the same frame as the switch.
    frames(1, 0.1);
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("jumpTo B", "b0"));
}

TEST_F(AnimatorTest, AnEventThatSetsAnotherControllerEndsTheOldOnesEvents) {
    json c = json::parse(R"({"states": [{"name": "A", "clip": "a"}],
      "clips": {"a": {"length": 1, "events": [{"time": 0.1, "method": "swap"}, {"time": 0.1, "method": "hit"}]}}})");
    // Put in from code, because a JSON text inside the JSON above would need its quotes escaped.
    c["clips"]["a"]["events"][0]["argument"] = R"({"states": [{"name": "Other"}]})";
    Animator& a = make(c);
    // The first frame starts A, the second reaches 0.1 and swaps, and the third runs the new
    // controller.
    frames(3, 0.1);
    EXPECT_TRUE(a.isInState("Other"));
    // Both events have the same time, so "hit" was due in the same loop and was given up with the
    // old controller.
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("swap"));
}

TEST_F(AnimatorTest, AReceiverThatBindsTheSameControllerAgainEndsTheEventsLoop) {
    // Two receivers of one event; the first binds the cached controller again, which frees the
    // bindings the loop walks (the controller itself is the same object).
    writeAsset("anim/rebind.json", R"({"states": [{"name": "A", "clip": "a"}],
      "clips": {"a": {"length": 1, "loop": true, "events": [{"time": 0.1, "method": "rebind"}, {"time": 0.1, "method": "hit"}]}}})");
    GameObject& hero = engine->createObject("Hero");
    // make() adds a single log and builds its controller from a document; this case needs two
    // receivers and a controller bound by asset name.
    for (int i = 0; i < 2; ++i) hero.addComponent<AnimEventLog>();
    Animator& a = hero.addComponent<Animator>();
    // Either log may be the one called first, so both need the pointer.
    for (AnimEventLog* log : hero.getComponents<AnimEventLog>()) log->animator = &a;
    a.setController("anim/rebind.json");
    // Start, then 0.1 with the event, then a frame that starts the state anew. Without the loop
    // ending early the log would hold a second "rebind" and two "hit" entries.
    frames(3, 0.1);
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("rebind")) << "the second receiver and the later event belong to freed bindings";
    EXPECT_TRUE(a.isInState("A"));
    // Again only the first receiver is called, since its call ends the loop just as before.
    frames(1, 0.1);  // bound afresh: the state started again and plays on to its event
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("rebind", "rebind"));
}

TEST_F(AnimatorTest, AHugeSpeedFromCodeCountsABoundedNumberOfPassesAndTheFrameEnds) {
    json c = eventClipController(true);
    c["states"][0]["transitions"] = json::array();  // no exit
    Animator& a = make(c);
    frames(1, 0.1);
    // The second speed is close to the largest float, so adding it up carelessly could reach
    // infinity.
    for (float speed : {1e30f, 3.4e38f}) {
        a.speed = speed;
        // Cleared for each speed, so the limit below applies to three frames and not to six.
        AnimEventLog::calls.clear();
        frames(3, 0.1);
        EXPECT_GT(AnimEventLog::calls.size(), 0u);
        // The limit is 3 frames of 257 passes of 4 events, which is 3084 calls.
        EXPECT_LE(AnimEventLog::calls.size(), 3u * 257u * 4u) << "at most 257 passes of four events a frame";
        // An infinite or NaN clock would spoil each later pose and comparison, so the time has to
        // stay a number even when passes are left out.
        EXPECT_TRUE(std::isfinite(a.normalizedTime()));
    }
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndTimeScaleStopsTheClock) {
    Animator& a = make(eventClipController(true));
    frames(3, 0.1);
    // Takes effect inside the call: the two checks below run before any frame. B's time-0 event
    // waits for the next frame.
    a.play("B");
    EXPECT_TRUE(a.isInState("B"));
    EXPECT_EQ(a.normalizedTime(), 0.0f);
    // B's starting frame counts no time, so the clock is still at 0 when the time scale changes.
    frames(1, 0.1);
    EXPECT_EQ(AnimEventLog::calls.back(), "b0");
    Time::setTimeScale(0);
    frames(5, 0.1);
    EXPECT_EQ(a.normalizedTime(), 0.0f);
    // Two frames of 0.1 s at half scale come to 0.1 s of the clip.
    Time::setTimeScale(0.5f);
    frames(2, 0.1);
    EXPECT_NEAR(a.normalizedTime(), 0.1f, 1e-5f);
    // An unknown state is reported once in the log and leaves the current state playing.
    a.play("nowhere");
    EXPECT_EQ(logLinesWith("play(\"nowhere\")").size(), 1u);
    EXPECT_TRUE(a.isInState("B"));
}

// --- poses -----------------------------------------------------------------------------------------

TEST_F(AnimatorTest, KeyFramesPoseTheObjectAndItsChildren) {
    const json c = json::parse(R"({"states": [{"name": "A", "clip": "a"}],
      "clips": {"a": {"length": 1, "curves": [
        {"property": "localPosition", "keys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [2, 4]}]},
        {"path": "Body", "property": "localRotation", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 90}]},
        {"path": "Body", "property": "localScale", "interpolation": "step",
         "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [2, 3, 4]}]},
        {"path": "Body", "property": "sprite", "keys": [{"time": 0, "value": "shape:box"}, {"time": 0.5, "value": "shape:circle"}]},
        {"path": "Body", "property": "color", "keys": [{"time": 0, "value": "#000000"}, {"time": 1, "value": "#ffffff"}]},
        {"path": "Body", "property": "colliderEnabled", "keys": [{"time": 0, "value": false}, {"time": 0.5, "value": true}]},
        {"path": "Body", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.8, "value": false}]}]}}})");
    Animator& a = make(c);
    // The position keys below have only x and y, so this z shows whether a pose touches it.
    a.transform().setLocalPosition({0, 0, 7});
    GameObject& body = at("Hero/Body");
    frames(1, 0.1);  // pose at 0
    // The starting frame already poses: the sprite and the collider take their values at time 0
    // before any time has run.
    EXPECT_EQ(body.getComponent<SpriteRenderer>()->sprite.name(), "shape:box");
    EXPECT_FALSE(body.getComponent<BoxCollider2D>()->enabled());
    frames(3, 0.1);  // 0.3
    // Blended between the keys: 0.3 of the way from 0 to 2 is 0.6, and from 0 to 4 is 1.2. The
    // rotation in the same way reaches 27 of its 90 degrees.
    EXPECT_NEAR(a.transform().localPosition().x, 0.6f, 1e-5f);
    EXPECT_NEAR(a.transform().localPosition().y, 1.2f, 1e-5f);
    EXPECT_EQ(a.transform().localPosition().z, 7.0f);  // [x, y] keys keep z
    EXPECT_NEAR(body.transform().localEulerAngles().z, 27.0f, 1e-3f);
    // A step curve holds its earlier key until the next one is reached, so at 0.3 the scale has
    // not begun to change.
    EXPECT_EQ(body.transform().localScale(), (Vec3{1, 1, 1}));
    EXPECT_NEAR(body.getComponent<SpriteRenderer>()->color().r, 0.3f, 1e-5f);
    frames(3, 0.1);  // 0.6
    // Past the keys at 0.5. Sprites and switches cannot be blended and change over at the key as
    // the step curve does.
    EXPECT_EQ(body.transform().localScale(), (Vec3{2, 3, 4}));
    EXPECT_EQ(body.getComponent<SpriteRenderer>()->sprite.name(), "shape:circle");
    EXPECT_TRUE(body.getComponent<BoxCollider2D>()->enabled());
    EXPECT_TRUE(body.activeSelf());
    frames(3, 0.1);  // 0.9
    // The child switched itself off at 0.8 through its own curve, and the animator on the parent
    // goes on playing.
    EXPECT_FALSE(body.activeSelf());
    frames(5, 0.1);  // past the end of a clip that does not loop: the last pose holds
    EXPECT_NEAR(a.transform().localPosition().x, 2.0f, 1e-5f);
    // The clock does not stop with the clip: the start and fourteen steps of 0.1 give 1.4, while
    // the pose holds its last values.
    EXPECT_NEAR(a.normalizedTime(), 1.4f, 1e-4f);
}

TEST_F(AnimatorTest, ADestroyedChildOrReceiverIsSkippedAndAnEventMayStartARoutine) {
    const json c = json::parse(R"({"states": [{"name": "A", "clip": "a"}],
      "clips": {"a": {"length": 0.5, "loop": true,
        "curves": [{"path": "Body", "property": "localPosition", "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [1, 0]}]},
                   {"path": "Body", "property": "sprite", "keys": [{"time": 0, "value": "shape:box"}]}],
        "events": [{"time": 0.1, "method": "later"}, {"time": 0.3, "method": "hit"}]}}})");
    Animator& a = make(c);
    frames(3, 0.1);  // start, 0.1 (later begins), 0.2
    frames(1, 0.1);  // the routine's wait is over: routines resume before the animations of a
                     // frame, so it ends before this frame's event at 0.3
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("later begins", "later ends", "hit"));
    engine->destroy(at("Hero/Body"));
    // Two passes of the half-second clip, so both curves of the missing child come up again and
    // again without a log line.
    frames(10, 0.1);  // poses a child that is gone: nothing happens
    EXPECT_TRUE(Log::lines().empty());
    // Only the component goes. The object and its animator stay, and the events are left without a
    // receiver.
    engine->destroy(*a.gameObject().getComponent<AnimEventLog>());
    // One whole pass, so each of the two events falls due once.
    frames(5, 0.1);
    EXPECT_EQ(logLinesWith("every behaviour with this method was destroyed").size(), 2u);  // one line per event
}

TEST_F(AnimatorTest, AHookThatSwitchesTheStateWhilePosingEndsThatPoseOfTheOldState) {
    // "Eye" is switched off before the collider of "Body" is posed; its hook switches the state.
    const json c = json::parse(R"({"states": [{"name": "A", "clip": "a"}, {"name": "B"}],
      "clips": {"a": {"length": 1, "curves": [
        {"path": "Eye", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.5, "value": false}]},
        {"path": "Body", "property": "colliderEnabled", "keys": [{"time": 0, "value": true}, {"time": 0.5, "value": false}]},
        {"path": "Body", "property": "sprite", "keys": [{"time": 0, "value": "shape:box"}, {"time": 0.5, "value": "shape:circle"}]}]}}})");
    GameObject& hero = engine->createObject("Hero");
    GameObject& body = engine->createObject("Body", &hero.transform());
    auto& renderer = body.addComponent<SpriteRenderer>();
    auto& collider = body.addComponent<BoxCollider2D>();
    // This child is not in the object make() builds, so the test puts its hierarchy together by
    // hand.
    GameObject& eye = engine->createObject("Eye", &hero.transform());
    Animator& a = hero.addComponent<Animator>();
    // Set before the first frame, so the hook can reach the animator when the curve switches "Eye"
    // off.
    eye.addComponent<AnimSwitchOnDisable>().animator = &a;
    a.setController(AnimatorController::fromJson(c, "assets/anim/test.json", "anim/test.json"));
    frames(2, 0.25);  // start, 0.25
    frames(1, 0.25);  // 0.5: the sprite is posed first, then the eye goes off and the state switches
    EXPECT_FALSE(eye.activeSelf());
    // The sprite curve stands last in the clip and is still applied, so posing does not follow the
    // order of the list.
    EXPECT_EQ(renderer.sprite, Sprite::named("shape:circle"));
    // The collider's key at 0.5 says false, but its turn comes after the hook has switched to B,
    // so the rest of A's pose is dropped.
    EXPECT_TRUE(collider.enabled());
    // B has no clip; these frames would show a leftover of A's pose if one were applied late.
    frames(2, 0.25);  // B starts and poses nothing
    EXPECT_TRUE(a.isInState("B"));
    EXPECT_TRUE(collider.enabled());
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(AnimatorTest, ADisabledAnimatorOrInactiveObjectStandsStillAndGoesOnWhereItWas) {
    Animator& a = make(eventClipController(true));
    frames(3, 0.1);
    EXPECT_NEAR(a.normalizedTime(), 0.2f, 1e-5f);
    a.setEnabled(false);
    frames(3, 0.1);
    EXPECT_NEAR(a.normalizedTime(), 0.2f, 1e-5f);
    a.setEnabled(true);
    // Only this frame's 0.1 is added. The time spent disabled is neither made up nor does enabling
    // start the state again.
    frames(1, 0.1);
    EXPECT_NEAR(a.normalizedTime(), 0.3f, 1e-5f);
    a.gameObject().setActive(false);
    frames(3, 0.1);
    a.gameObject().setActive(true);
    frames(1, 0.1);
    EXPECT_NEAR(a.normalizedTime(), 0.4f, 1e-5f);
    // "a0" stands here once, so neither way of resuming entered the state a second time.
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("a0", "a25"));
}

TEST_F(AnimatorTest, EachTemplateCopyIsBoundToItsOwnChildren) {
    writeAsset("anim/blink.json", R"({"states": [{"name": "on", "clip": "c"}],
        "clips": {"c": {"length": 1, "curves": [{"path": "Eye", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.5, "value": false}]}]}}})");
    writeAsset("templates/Blinker.json",
               R"({"name": "Blinker", "components": [{"type": "Animator", "controller": "anim/blink.json"}],
        "children": [{"name": "Eye"}]})");
    auto tpl = TemplateAsset::load("Blinker");
    // Both copies come from the same loaded template and the same controller file, so only the
    // binding keeps their children apart.
    GameObject& first = engine->instantiate(Template(tpl), Vec3{0, 0, 0});
    frames(3, 0.2);  // 0.4 s into the first copy's clip
    GameObject& second = engine->instantiate(Template(tpl), Vec3{1, 0, 0});
    // A pose that reached the wrong child would give both eyes the same state, or swap them.
    frames(1, 0.2);  // first at 0.6 (eye off), second starts (eye on)
    EXPECT_FALSE(first.transform().find("Eye")->gameObject().activeSelf());
    EXPECT_TRUE(second.transform().find("Eye")->gameObject().activeSelf());
}

TEST_F(AnimatorTest, AnAnimatorMadeWhereAnotherWasDestroyedStartsAfreshAndTheOthersGoOn) {
    const json c = json::parse(R"({"states": [{"name": "A", "clip": "a"}],
      "clips": {"a": {"length": 1, "curves": [{"property": "localPosition", "keys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [1, 0]}]}]}}})");
    Animator& first = make(c);
    Animator& second = make(c);
    frames(5, 0.1);  // both at 0.4
    // The reference "first" must not be used after this.
    engine->destroy(first.gameObject());
    frames(1, 0.1);  // the first is freed; the second at 0.5
    // Made after the other was freed, so it may take over that place; it has to begin at time 0
    // and not at the old clock.
    Animator& third = make(c);
    frames(2, 0.1);  // the third starts, then 0.1; the second at 0.7
    EXPECT_NEAR(second.normalizedTime(), 0.7f, 1e-5f);
    // The curve runs from 0 to 1 over one second, so the position equals the time and shows that
    // each animator poses its own object.
    EXPECT_NEAR(second.transform().localPosition().x, 0.7f, 1e-5f);
    EXPECT_NEAR(third.normalizedTime(), 0.1f, 1e-5f);
    EXPECT_NEAR(third.transform().localPosition().x, 0.1f, 1e-5f);
}

/// Curves sample from the key in effect at the last frame when it still is: from any key tried
/// first, the key and value are those a search from scratch gives.
TEST(AnimCurveKeys, TheKeyTriedFirstGivesTheKeyAndValueOfASearch) {
    json keys20 = json::array();
    // Twenty keys at 0, 0.05 and so on up to 0.95, with values (i, -i), so a hint can lie many
    // keys away from the right one.
    for (int i = 0; i < 20; ++i) keys20.push_back({{"time", i * 0.05}, {"value", {i, -i}}});
    // Four shapes: a single key, keys at uneven distances, a step curve, and many keys. Two of
    // them begin after 0, which gives times before the first key.
    const json curves = json::array({
        json::parse(R"({"property": "localPosition", "keys": [{"time": 0.2, "value": [3, 4]}]})"),
        json::parse(
            R"({"property": "localPosition", "keys": [{"time": 0, "value": [0, 0]}, {"time": 0.25, "value": [1, -2]}, {"time": 0.75, "value": [5, 2]}]})"),
        json::parse(
            R"({"property": "localPosition", "interpolation": "step", "keys": [{"time": 0.1, "value": [1, 1]}, {"time": 0.5, "value": [2, 2]}]})"),
        json{{"property", "localPosition"}, {"keys", keys20}},
    });
    const auto clip = AnimationClip::fromJson({{"length", 1}, {"curves", curves}}, "clip.json", "", "clip");
    for (const AnimCurve& c : clip->curves) {
        const std::size_t n = c.times.size();
        // Times before the first key, on keys, just beside them, and far beyond the end.
        std::vector<float> times{-1.0f, 0.0f, 0.03f, 0.2f, 0.25f, 0.26f, 0.5f, 0.74f, 0.75f, 0.97f, 1.0f, 1e9f};
        // The curve's own times are added as they are stored, so that each key is hit exactly,
        // whatever rounding i * 0.05 went through.
        times.insert(times.end(), c.times.begin(), c.times.end());
        for (float t : times) {
            // The value from the keys themselves: the first key's before it, the last key's
            // after it, a blend between two (or the earlier one's on a step curve).
            std::size_t k = 0;
            while (k + 1 < n && c.times[k + 1] <= t) ++k;
            // This is already the answer before the first key, after the last one, on a key and on
            // a step curve; only the space between two blended keys needs more.
            std::array<float, 4> want = c.values[k];
            if (!c.step && k + 1 < n && t > c.times[k]) {
                // On the second curve at 0.5: (0.5 - 0.25) / (0.75 - 0.25) is 0.5, so x is 1 + 4 *
                // 0.5 = 3 and y is -2 + 4 * 0.5 = 0.
                const float u = (t - c.times[k]) / (c.times[k + 1] - c.times[k]);
                for (int i = 0; i < 4; ++i) want[i] = c.values[k][i] + (c.values[k + 1][i] - c.values[k][i]) * u;
            }
            // Each key serves as the starting guess, also those later than t, so the search has to
            // go backwards as well as forwards.
            for (std::size_t hint = 0; hint < n; ++hint) {
                SCOPED_TRACE("keys " + std::to_string(n) + ", t " + std::to_string(t) + ", from key " + std::to_string(hint));
                ASSERT_EQ(c.keyAt(t, hint), k);
                const auto got = AnimCurve::sample(c.spans[c.keyAt(t, hint)], t);
                // The keys give x and y only, so just these two are compared.
                for (int i = 0; i < 2; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f);
            }
        }
    }
}

// --- parameters from code, dumps --------------------------------------------------------------------

TEST_F(AnimatorTest, AnUnknownParameterIsOneLogLinePerName) {
    Animator& a = make(twoStates({{"name", "speed"}, {"type", "int"}, {"value", 2}},
                                 {{"parameter", "speed"}, {"mode", "equals"}, {"value", 5}}));
    // Three rounds of three bad calls give three lines in all: repeats are silent, and each name
    // is reported on its own.
    for (int i = 0; i < 3; ++i) {
        a.setInteger("sped", 1);
        a.setFloat("speed", 1);  // the wrong type
        a.setTrigger("nothing");
    }
    // Still the value from the file: setFloat on an int parameter converts nothing and changes
    // nothing.
    EXPECT_EQ(a.getInteger("speed"), 2);
    EXPECT_EQ(logLinesWith("\"sped\"").size(), 1u);
    EXPECT_EQ(logLinesWith("setFloat(\"speed\"): the parameter is a int").size(), 1u);
    EXPECT_EQ(logLinesWith("\"nothing\"").size(), 1u);
    EXPECT_EQ(Log::lines().size(), 3u);

    // An animator without a controller takes parameter calls, reads false and an empty state name,
    // and gets through a frame.
    Animator& bare = engine->createObject("Bare").addComponent<Animator>();
    bare.setBool("x", true);
    EXPECT_FALSE(bare.getBool("x"));
    EXPECT_EQ(bare.currentStateName(), "");
    frames(1);
}

TEST_F(AnimatorTest, TheDumpShowsParametersStateAndNormalisedTime) {
    json c = eventClipController(true);
    c["parameters"].push_back({{"name", "speed"}, {"type", "int"}});
    c["parameters"].push_back({{"name", "run"}, {"type", "float"}, {"value", 0.5}});
    Animator& a = make(c);
    frames(1, 0.1);
    a.setInteger("speed", 1);
    // The start and one step would give 0.1 s; make() was already followed by a starting frame, so
    // these two steps bring 0.2.
    frames(2, 0.1);
    const auto d = SceneDump::dump(*engine);
    const std::string text = d.dump();
    nlohmann::ordered_json anim;
    for (const auto& o : d["objects"])
        if (o["path"] == "Hero")
            for (const auto& comp : o["components"])
                if (comp["type"] == "Animator") anim = comp["fields"];
    // Stops here with the whole dump as the message; the checks below would otherwise read from a
    // null value.
    ASSERT_FALSE(anim.is_null()) << text;
    EXPECT_EQ(anim["controller"], "anim/test.json");
    EXPECT_EQ(anim["state"], "A");
    // Compared exactly with the double 0.2. The float 0.2f widened to double is about 0.200000003,
    // so the dump has to round what it writes.
    EXPECT_EQ(anim["normalizedTime"], 0.2);
    // Compared as plain json: clang 14 (the web build) finds == between ordered_json and json ambiguous.
    EXPECT_EQ(json::parse(anim["parameters"].dump()), (json{{"leave", false}, {"run", 0.5}, {"speed", 1}}));
}

// --- files and load errors --------------------------------------------------------------------------

TEST_F(AnimatorTest, ASceneNamesItsControllerAndClipFilesByAssetName) {
    writeAsset("anim/clips/walk.json", R"({"length": 0.5, "loop": true,
        "curves": [{"path": "Body", "property": "sprite", "keys": [{"time": 0, "value": "shape:box"}, {"time": 0.25, "value": "shape:star"}]}],
        "events": [{"time": 0.25, "method": "hit"}]})");
    // The clip is named by its file and not defined in the controller, and its path is resolved as
    // an asset name.
    writeAsset("anim/hero.json", R"({"parameters": [{"name": "speed", "type": "int"}],
        "states": [{"name": "idle", "transitions": [{"to": "walk", "conditions": [{"parameter": "speed", "mode": "greater", "value": 0}]}]},
                   {"name": "walk", "clip": "anim/clips/walk.json"}]})");
    writeAsset(
        "scenes/animscene.json",
        R"({"objects": [{"name": "Hero", "components": [{"type": "AnimEventLog"}, {"type": "Animator", "controller": "anim/hero.json"}],
        "children": [{"name": "Body", "components": [{"type": "SpriteRenderer"}]}]}]})");
    engine->loadSceneNow("animscene");
    Animator* a = at("Hero").getComponent<Animator>();
    ASSERT_NE(a, nullptr);
    // Starts "idle"; the parameter set after it moves to "walk" in the next frame, which also
    // poses the clip's first key.
    frames(1);
    a->setInteger("speed", 1);
    frames(1);
    EXPECT_TRUE(a->isInState("walk"));
    EXPECT_EQ(at("Hero/Body").getComponent<SpriteRenderer>()->sprite.name(), "shape:box");
    // Thirteen default frames of 0.02 s pass the key and the event at 0.25, but not the end of the
    // pass at 0.5, so "hit" comes once.
    frames(13);  // 0.26 s
    EXPECT_EQ(at("Hero/Body").getComponent<SpriteRenderer>()->sprite.name(), "shape:star");
    EXPECT_THAT(AnimEventLog::calls, ElementsAre("hit"));
}

struct LoadErrorCase {
    const char* name;
    // The complete text of the controller file; one row holds broken JSON, so it is written out as
    // it stands and not built from a json value.
    const char* controller;
    const char* message;  // expected inside the error
};

class ControllerLoadErrors : public AnimatorTest, public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(ControllerLoadErrors, NameTheFileAndThePlace) {
    const LoadErrorCase& c = GetParam();
    writeAsset("anim/bad.json", c.controller);
    // The hero has an event log, and its child a sprite renderer but no collider. The rows about a
    // missing child, collider or method depend on exactly this set.
    writeAsset(
        "scenes/bad.json",
        R"({"objects": [{"name": "Hero", "components": [{"type": "AnimEventLog"}, {"type": "Animator", "controller": "anim/bad.json"}],
        "children": [{"name": "Body", "components": [{"type": "SpriteRenderer"}]}]}]})");
    // A try block instead of EXPECT_THROW, because the message has to be read. FAIL covers the
    // case that nothing is thrown.
    try {
        engine->loadSceneNow("bad");
        FAIL() << "loaded";
    } catch (const LoadError& e) {
        // The message is a chain: the scene file and the place of the controller in it, then the
        // controller's own file and place.
        EXPECT_THAT(e.what(), HasSubstr("assets/scenes/bad.json: /objects/0/components/1/controller: "));
        EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    // A failed load leaves nothing behind, not even the objects read before the error.
    EXPECT_TRUE(engine->roots().empty());
}

// The rows go from the file's syntax through names that lead nowhere to what does not fit the
// object the animator sits on, and end with numbers out of range. A clip no state uses is checked
// too. At a length of 1e-20 a single frame would hold far more passes than could be counted, hence
// the lower limit on the length.
INSTANTIATE_TEST_SUITE_P(
    Files, ControllerLoadErrors,
    ::testing::Values(
        LoadErrorCase{"Malformed", R"({"states": [)", "assets/anim/bad.json: line"},
        LoadErrorCase{"NoStates", R"({"states": []})", "assets/anim/bad.json: /states: expected a list of one or more states"},
        LoadErrorCase{"UnknownKey", R"({"states": [{"name": "A"}], "layers": 2})", "assets/anim/bad.json: /layers: unknown key"},
        LoadErrorCase{"UnknownTargetState", R"({"states": [{"name": "A", "transitions": [{"to": "Z", "exitTime": 1}]}]})",
                      "assets/anim/bad.json: /states/0/transitions/0/to: unknown state \"Z\""},
        LoadErrorCase{"UnknownDefaultState", R"({"states": [{"name": "A"}], "defaultState": "Z"})",
                      "assets/anim/bad.json: /defaultState: unknown state \"Z\""},
        LoadErrorCase{"UnknownParameter",
                      R"({"states": [{"name": "A"}], "anyState": [{"to": "A", "conditions": [{"parameter": "jmp"}]}]})",
                      "assets/anim/bad.json: /anyState/0/conditions/0/parameter: unknown parameter \"jmp\""},
        LoadErrorCase{"ModeOfAnotherKind", R"({"parameters": [{"name": "jump", "type": "bool"}],
                      "states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "jump", "mode": "greater", "value": 1}]}]}]})",
                      "/states/0/transitions/0/conditions/0/mode: the mode \"greater\" does not fit the bool parameter \"jump\""},
        LoadErrorCase{"NeitherConditionNorExit", R"({"states": [{"name": "A", "transitions": [{"to": "A"}]}]})",
                      "/states/0/transitions/0: a transition needs conditions or an exit time"},
        LoadErrorCase{"UnknownClip", R"({"states": [{"name": "A", "clip": "walk"}]})", "/states/0/clip: unknown clip \"walk\""},
        LoadErrorCase{"MissingClipFile", R"({"states": [{"name": "A", "clip": "anim/none.json"}]})",
                      "/states/0/clip: assets/anim/none.json: no such clip file"},
        LoadErrorCase{
            "UnknownProperty",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "curves": [{"property": "position", "keys": [{"time": 0, "value": [0, 0]}]}]}}})",
            "assets/anim/bad.json: /clips/c/curves/0/property: unknown property \"position\""},
        LoadErrorCase{
            "KeyAfterTheEnd",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "curves": [{"property": "active", "keys": [{"time": 2, "value": true}]}]}}})",
            "/clips/c/curves/0/keys/0/time: expected a time from 0 to the clip's length 1"},
        LoadErrorCase{
            "BadKeyValue",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "curves": [{"property": "sprite", "keys": [{"time": 0, "value": "shape:blob"}]}]}}})",
            "/clips/c/curves/0/keys/0/value: unknown shape \"shape:blob\""},
        LoadErrorCase{
            "UnknownChildPath",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "curves": [{"path": "Body/Arm", "property": "active", "keys": [{"time": 0, "value": true}]}]}}})",
            "assets/anim/bad.json: /clips/c/curves/0/path: no child \"Arm\" under \"Hero/Body\""},
        LoadErrorCase{
            "NoComponentForProperty",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "curves": [{"path": "Body", "property": "colliderEnabled", "keys": [{"time": 0, "value": true}]}]}}})",
            "/clips/c/curves/0/property: \"Hero/Body\" has no collider"},
        LoadErrorCase{
            "UnknownMethod",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "events": [{"time": 0.5, "method": "quxiaoAtk"}]}}})",
            "assets/anim/bad.json: /clips/c/events/0/method: no behaviour of \"Hero\" has a method \"quxiaoAtk\""},
        LoadErrorCase{
            "ArgumentOfTheWrongKind",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "events": [{"time": 0.5, "method": "mark", "argument": 3}]}}})",
            "/clips/c/events/0/argument: expected a text"},
        LoadErrorCase{
            "ArgumentToAMethodWithoutOne",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "events": [{"time": 0.5, "method": "hit", "argument": 3}]}}})",
            "/clips/c/events/0/argument: the method \"hit\" takes no argument"},
        LoadErrorCase{"UnusedClipIsChecked", R"({"states": [{"name": "A"}], "clips": {"spare": {"length": 0}}})",
                      "/clips/spare/length: the length must be 0.001 to 3600.0 seconds, found 0.0"},
        // Values that would hang a frame or overflow what they are kept in.
        LoadErrorCase{"ClipTooShortToCountItsPasses",
                      R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1e-20, "loop": true}}})",
                      "/clips/c/length: the length must be 0.001 to 3600.0 seconds, found 1e-20"},
        LoadErrorCase{"StateSpeedBeyondTheLimit", R"({"states": [{"name": "A", "speed": 1e30}]})",
                      "/states/0/speed: the speed must be 0 to 1000.0, found 1e+30"},
        LoadErrorCase{"NumberBeyondFloatRange", R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1e39}}})",
                      "/clips/c/length: expected a number within the range of a float, found 1e+39"},
        LoadErrorCase{
            "KeyValueBeyondFloatRange",
            R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"length": 1, "curves": [{"property": "localPosition", "keys": [{"time": 0, "value": [1e39, 0]}]}]}}})",
            "/clips/c/curves/0/keys/0/value: expected numbers within the range of a float"},
        LoadErrorCase{"IntegerThresholdBeyondAnInt", R"({"parameters": [{"name": "n", "type": "int"}],
                      "states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "n", "mode": "greater", "value": 1e30}]}]}]})",
                      "/states/0/transitions/0/conditions/0/value: expected an integer, found 1e+30"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, AMissingControllerFileFailsTheScene) {
    writeAsset("scenes/nofile.json",
               R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "controller": "anim/none.json"}]}]})");
    // Two layers: the inner catch looks at the message, the outer macro at the type of the
    // exception.
    EXPECT_THROW(
        {
            try {
                engine->loadSceneNow("nofile");
            } catch (const LoadError& e) {
                EXPECT_THAT(e.what(),
                            HasSubstr("/objects/0/components/0/controller: assets/anim/none.json: no such controller file"));
                // Without this the exception would end in the catch and EXPECT_THROW would report
                // that nothing was thrown.
                throw;
            }
        },
        LoadError);
}

}  // namespace
}  // namespace tumblet::test
