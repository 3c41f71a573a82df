// The clock: scaled and real-time waits, delayed calls, time scale, physics step counts, randomness.

#include "HookScript.h"
#include "Probe.h"
#include "tests/support/EngineTest.h"

#include "engine/core/FixedStep.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace tumblet::test {
namespace {

// Checks the engine's clock by running frames of chosen lengths and reading what a Probe component
// recorded. The fixture loads a scene with one Probe labelled "a", runs a first frame and empties
// the shared event list, so a test starts one frame into the clock with nothing recorded. Tests
// then start waits or delayed calls, or change the time scale, and count frames or physics steps
// by the events that appear. The step arithmetic and the random source are tested without an
// engine.
class TimeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list is static and outlives the engine of an earlier test, so old entries have to go
        // first.
        Probe::events().clear();
        writeAsset("scenes/one.json", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "label": "a"}]}]})");
        engine->loadSceneNow("one");
        probe = engine->roots()[0]->getComponent<Probe>();
        frames(1);
        Probe::events().clear();
    }
    /// The frame (counted from now, 1 = next frame) at which `event` was first recorded, or -1.
    int frameOf(const std::string& event, int maxFrames, double dt) {
        // The whole list is searched after each frame, so an event that was there before the call
        // counts as frame 1. Clear the list before waiting for a second event of the same name.
        for (int i = 1; i <= maxFrames; ++i) {
            engine->frame(dt);
            if (std::count(Probe::events().begin(), Probe::events().end(), event)) return i;
        }
        return -1;
    }
    Probe* probe = nullptr;
};

struct WaitCase {
    const char* name;
    float timeScale;
    bool realtime;
    float seconds;
    int expectedFrame;  // with 0.1 s frames; -1 = never within 40 frames
};

class WaitTable : public TimeTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTable, WaitEndsInTheFirstFrameWhoseClockReachesIt) {
    const WaitCase& c = GetParam();
    Time::setTimeScale(c.timeScale);
    // The wait counts from the clock as it stands here. At scale 0.2 a 0.1 s frame adds 0.02 s, so
    // 0.5 s takes 25 frames; the real-time wait ignores the scale and takes 5.
    callMethod(*probe, c.realtime ? "waitRealtime" : "waitScaled", c.seconds);
    EXPECT_EQ(frameOf(c.realtime ? "a:rt-end" : "a:wait-end", 40, 0.1), c.expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, WaitTable,
    ::testing::Values(WaitCase{"scaled_at_1", 1.0f, false, 0.5f, 5}, WaitCase{"scaled_at_0_2", 0.2f, false, 0.5f, 25},
                      WaitCase{"scaled_at_0_never", 0.0f, false, 0.5f, -1}, WaitCase{"realtime_at_0", 0.0f, true, 0.5f, 5},
                      WaitCase{"realtime_at_0_2", 0.2f, true, 0.5f, 5}, WaitCase{"zero_wait_is_next_frame", 1.0f, false, 0.0f, 1},
                      WaitCase{"tiny_realtime_is_next_frame", 0.0f, true, 0.016f, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeTest, RoutineStartedByNameRunsAtOnceToItsFirstWaitAndPlainMethodsRunAtOnce) {
    probe->startRoutine("waitScaled", 1.0f);
    probe->startRoutine("mark", std::string("now"));
    EXPECT_THAT(Probe::events(), ::testing::ElementsAre("a:wait-begin", "a:mark:now"));
    EXPECT_THROW(probe->startRoutine("noSuchMethod"), MissingNameError);
}

TEST_F(TimeTest, RoutineStopsWhenItsObjectIsDeactivated) {
    callMethod(*probe, "waitScaled", 0.1f);
    probe->gameObject().setActive(false);
    frames(10, 0.1);
    // Deactivation ends the routine rather than pausing it: if it were resumed here, its 0.1 s
    // wait would be over within these frames.
    probe->gameObject().setActive(true);
    frames(10, 0.1);
    EXPECT_THAT(Probe::events(), ::testing::Not(::testing::Contains("a:wait-end")));
}

TEST_F(TimeTest, DelayedCallsFireAtTheirFrameAndStopWithTimeScaleZero) {
    probe->invoke("ping", 0.1f);
    EXPECT_EQ(frameOf("a:ping", 10, 0.02), 5);
    // Without this the first ping would still be in the list and the next frameOf would return 1.
    Probe::events().clear();
    Time::setTimeScale(0);
    probe->invoke("ping", 0.1f);
    EXPECT_EQ(frameOf("a:ping", 20, 0.02), -1);
    // No new invoke: the call made at scale 0 is still pending with its whole 0.1 s left, so it
    // fires after 5 frames of 0.02 s.
    Time::setTimeScale(1);
    EXPECT_EQ(frameOf("a:ping", 10, 0.02), 5);
    EXPECT_THROW(probe->invoke("noSuchMethod", 1), MissingNameError);
}

TEST_F(TimeTest, PhysicsStepsFollowScaledTimeAndFrameTimeIsClamped) {
    auto fixedSteps = [&](double dt) {
        Probe::events().clear();
        engine->frame(dt);
        return std::count(Probe::events().begin(), Probe::events().end(), "a:fixed");
    };
    // The order of these frames matters, since each starts with the time the last one left. The 10
    // s frame counts as 0.333 s, which holds 16 steps of 0.02 s.
    EXPECT_EQ(fixedSteps(0.02), 1);
    EXPECT_EQ(fixedSteps(0.05), 2);   // 0.05 + 0 left over
    EXPECT_EQ(fixedSteps(0.03), 2);   // 0.01 carried + 0.03
    EXPECT_EQ(fixedSteps(10.0), 16);  // clamped to 1/3 s
    Time::setTimeScale(0);
    EXPECT_EQ(fixedSteps(0.1), 0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
}

struct ScaleCase {
    const char* name;
    float scale;
};

class RefusedScale : public TimeTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RefusedScale, LeavesTheScaleAsItWasWithOneLogLine) {
    Time::setTimeScale(0.5f);
    Time::setTimeScale(GetParam().scale);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    EXPECT_EQ(logLinesWith("time scale").size(), 1u);
    frames(3, 0.1);
    EXPECT_TRUE(std::isfinite(Time::time()));
    // 0.02 s from the fixture's frame, plus 3 frames of 0.1 s at scale 0.5.
    EXPECT_NEAR(Time::time(), 0.02 + 0.15, 1e-6) << "the clock goes on at the scale it had";
}

INSTANTIATE_TEST_SUITE_P(Clock, RefusedScale,
                         ::testing::Values(ScaleCase{"nan", std::numeric_limits<float>::quiet_NaN()},
                                           ScaleCase{"infinite", std::numeric_limits<float>::infinity()},
                                           ScaleCase{"minus_infinite", -std::numeric_limits<float>::infinity()},
                                           ScaleCase{"negative", -1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeTest, HugeTimeScaleRunsAtMostSeventeenStepsAFrame) {
    auto fixedSteps = [&](double dt) {
        Probe::events().clear();
        engine->frame(dt);
        return std::count(Probe::events().begin(), Probe::events().end(), "a:fixed");
    };
    Time::setTimeScale(1000);
    // A third of a second at scale 1000 is 333 s, over 16,000 steps. The cut to 1/3 s plus a
    // remainder below 0.02 s stays under 0.354 s, so 17 steps is the most.
    for (int i = 0; i < 5; ++i) EXPECT_LE(fixedSteps(1.0 / 3.0), 17);
    EXPECT_LT(engine->time().accumulator, engine->time().fixedDeltaTime) << "what one frame cannot run is dropped";
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1000.0f / 3.0f) << "frame time itself is scaled in full";
    Time::setTimeScale(1);
    EXPECT_EQ(fixedSteps(0.02), 1);
}

struct StepCase {
    const char* name;
    double accumulator, scaled;
    int steps;
    double left;
};

class FixedStepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepTable, TakesTheWholeStepsOfTheAccumulatedTime) {
    const StepCase& c = GetParam();
    // The arguments are the time carried over, the new scaled time and the step length. With 0.019
    // carried, 1000 is cut to 1/3: 0.3523 gives 17 steps and leaves 0.0123. In fifths_add_up the
    // sum is 1e-9 short of 0.1 and must still give five steps.
    const FixedStep r = FixedStep::advance(c.accumulator, c.scaled, 0.02);
    EXPECT_EQ(r.steps, c.steps);
    EXPECT_NEAR(r.accumulator, c.left, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, FixedStepTable,
    ::testing::Values(StepCase{"one_step", 0, 0.02, 1, 0}, StepCase{"carry", 0.01, 0.03, 2, 0},
                      StepCase{"short_frame", 0, 0.01, 0, 0.01}, StepCase{"fifths_add_up", 0.08, 0.02 - 1e-9, 5, 0},
                      StepCase{"a_third", 0, 1.0 / 3.0, 16, 1.0 / 3.0 - 0.32},
                      StepCase{"huge_frame_is_cut_to_a_third", 0.019, 1000.0, 17, 0.019 + 1.0 / 3.0 - 0.34},
                      StepCase{"stopped", 0.01, 0, 0, 0.01}, StepCase{"negative_adds_nothing", 0.01, -5, 0, 0.01},
                      StepCase{"nan_adds_nothing", 0.01, std::numeric_limits<double>::quiet_NaN(), 0, 0.01},
                      StepCase{"infinite_is_cut", 0, std::numeric_limits<double>::infinity(), 16, 1.0 / 3.0 - 0.32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeTest, FrameTimingsCountEachStepWhereItsTimeWent) {
    using namespace std::chrono_literals;
    GameObject& slow = engine->createObject("Slow");
    slow.addComponent<HookScript>().update = [](HookScript&) { std::this_thread::sleep_for(3ms); };
    engine->frame(0.05);
    const FrameTimings& t = engine->frameTimings();
    // sleep_for may take longer than asked but not shorter, so this is a lower bound.
    EXPECT_GE(t.update, 3ms);
    EXPECT_LT(t.physics, t.update);
    const FrameTimings::Duration steps =
        t.sceneLoad + t.input + t.start + t.physics + t.pointer + t.update + t.routines + t.draw + t.destruction;
    EXPECT_NEAR(t.total.count(), steps.count(), 0.01) << "the steps add up to the frame";
    EXPECT_EQ(t.physicsSteps, 2);
}

TEST(RandomSource, RangesAndSeeds) {
    // Both sources must make the same calls in the same order to stay in step, which is why b also
    // draws a float that is thrown away.
    RandomSource a(42), b(42);
    bool sawMin = false;
    for (int i = 0; i < 20000; ++i) {
        const int x = a.range(0, 12);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 12) << "the maximum of an integer range is excluded";
        sawMin |= x == 0;
        ASSERT_EQ(x, b.range(0, 12)) << "the same seed gives the same sequence";
        const float f = a.range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
        (void)b.range(1.0f, 2.0f);
    }
    EXPECT_TRUE(sawMin);
    EXPECT_EQ(a.range(5, 5), 5);
    RandomSource c(43);
    EXPECT_NE(RandomSource(42).range(0, 1 << 30), c.range(0, 1 << 30));
}

}  // namespace
}  // namespace tumblet::test
