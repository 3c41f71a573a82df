// Tweens and sequences driven by the engine's frames: when they move and complete, their values at
// fixed times, sequences with their own ease, unscaled time, completion order, kill, destroyed
// targets and faults in callbacks.

#include "tests/support/EngineTest.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace tumblet::test {

/// Starts a 0.1 s move of its own transform to x = 1 in its first per-frame hook, and records a
/// delayed call, so tests can compare the two clocks.
class TweenStarter : public Behaviour {
    TUMBLET_COMPONENT(TweenStarter)
    bool startInUpdate = false;
    // Not owned, and null unless a test points it at its own log; mark does nothing while it is
    // null.
    std::vector<std::string>* events = nullptr;
    void onUpdate() override {
        if (!startInUpdate) return;
        // Cleared before the move starts, so later frames do not start it again.
        startInUpdate = false;
        tween::localMoveX(transform(), 1.0f, 0.1f);
    }
    void mark() {
        if (events) events->push_back("invoke");
    }
};

// The string registered here is the one the test passes to invoke, so the two must change
// together.
TUMBLET_REFLECT(TweenStarter) { t.method("mark", &TweenStarter::mark); }

namespace {

class TweenTest : public EngineTest {
protected:
    Transform& makeObject(const std::string& name) { return engine->createObject(name).transform(); }
    /// Runs frames until `done` holds; the number of frames it took, or -1 after `limit` frames.
    template <typename F>
    int framesUntil(F done, double dt, int limit = 200) {
        // Counts from 1 and tests the condition after each frame, so something that happens in the
        // very next frame yields 1.
        for (int i = 1; i <= limit; ++i) {
            engine->frame(dt);
            if (done()) return i;
        }
        return -1;
    }
    // Callbacks append here by reference. It is a fixture member, so it outlives the locals of the
    // test body and starts empty for each test.
    std::vector<std::string> events;
};

struct DurationCase {
    const char* name;
    float duration;
    double dt;
    float timeScale;
    bool unscaled;
    int expectedFrame;  // frame of completion, counted from the call; -1: not within 200 frames
};

// TweenTest already brings the fixture base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class DurationTable : public TweenTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(DurationTable, CompletesInTheFirstFrameWhoseTimeReachesTheDuration) {
    const DurationCase& c = GetParam();
    Transform& t = makeObject("A");
    // This frame runs before the tween exists and is not part of the expected count.
    frames(1, c.dt);
    Time::setTimeScale(c.timeScale);
    bool done = false;
    tween::localMove(t, {2, 4, 0}, c.duration).setUnscaled(c.unscaled).onComplete([&] { done = true; });
    // The -1 row uses up all 200 frames, which is how the test shows that a scaled tween stands
    // still at time scale 0.
    EXPECT_EQ(framesUntil([&] { return done; }, c.dt), c.expectedFrame);
    // Exact equality matters most when a frame overruns: 0.1 s steps reach 0.5 s of a 0.45 s move,
    // and the value must still stop on the target.
    if (c.expectedFrame > 0) { EXPECT_EQ(t.localPosition(), (Vec3{2, 4, 0})) << "lands exactly on the target"; }
}

// The expected frame is the duration divided by the step the tween sees, rounded up and at least
// 1: 0.45 / 0.1 gives 5, and 0.1 / (0.02 * 0.5) gives 10. The float 0.1f is slightly above 0.1 as
// a double, so a strict double comparison against five steps of 0.02 would finish one frame late;
// these rows guard that boundary.
INSTANTIATE_TEST_SUITE_P(Frames, DurationTable,
                         ::testing::Values(DurationCase{"open_0_45_at_60_fps", 0.45f, 1.0 / 60, 1, false, 27},
                                           DurationCase{"fifth_0_02_frame", 0.1f, 0.02, 1, false, 5},
                                           DurationCase{"long_frames_overrun", 0.45f, 0.1, 1, false, 5},
                                           DurationCase{"zero_duration_next_frame", 0.0f, 0.02, 1, false, 1},
                                           DurationCase{"negative_duration_next_frame", -1.0f, 0.02, 1, false, 1},
                                           DurationCase{"half_time_scale_doubles", 0.1f, 0.02, 0.5f, false, 10},
                                           DurationCase{"scaled_stands_at_scale_0", 0.1f, 0.02, 0, false, -1},
                                           DurationCase{"unscaled_runs_at_scale_0", 0.45f, 1.0 / 60, 0, true, 27},
                                           DurationCase{"unscaled_ignores_slow_motion", 0.1f, 0.02, 0.2f, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, CompletesInTheSameFrameAsADelayedCallAskedForAtTheSameMoment) {
    Transform& t = makeObject("A");
    auto& starter = t.gameObject().addComponent<TweenStarter>();
    starter.events = &events;
    // Moves the clock off zero first, so both waits are measured from the moment of the call and
    // not from the start of time.
    frames(3, 1.0 / 60);
    starter.invoke("mark", 0.45f);
    tween::localMoveX(t, 1, 0.45f).onComplete([&] { events.push_back("tween"); });
    // 26 frames make about 0.433 s, just short of 0.45 s; the 27th reaches it for both clocks.
    for (int i = 0; i < 26; ++i) engine->frame(1.0 / 60);
    EXPECT_THAT(events, IsEmpty());
    engine->frame(1.0 / 60);
    // The order is part of the check: within one frame the delayed call comes before the tween's
    // completion.
    EXPECT_THAT(events, ElementsAre("invoke", "tween"));
}

struct SampleCase {
    const char* name;
    Ease ease;
    float expectedX;  // after 0.5 s of a 1 s move from 0 to 10
};

class SampleTable : public TweenTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SampleTable, ValueHalfwayFollowsTheEase) {
    Transform& t = makeObject("A");
    tween::localMoveX(t, 10, 1).setEase(GetParam().ease);
    // Five frames of 0.1 s put the progress at 0.5, so each expected value is 10 times the curve
    // there, such as 10 * 0.765625 for OutBounce.
    frames(5, 0.1);
    EXPECT_NEAR(t.localPosition().x, GetParam().expectedX, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Eases, SampleTable,
                         ::testing::Values(SampleCase{"Linear", Ease::Linear, 5.0f}, SampleCase{"OutQuad", Ease::OutQuad, 7.5f},
                                           SampleCase{"InCubic", Ease::InCubic, 1.25f},
                                           SampleCase{"InBack", Ease::InBack, -0.876975f},
                                           SampleCase{"OutBounce", Ease::OutBounce, 7.65625f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, DefaultEaseIsOutQuadAndStartValueIsTakenAtTheFirstFrame) {
    Transform& t = makeObject("A");
    t.setLocalScale({2, 2, 2});
    // The scale is still 2 at this call. Had the start been taken here, the halfway value would be
    // 2 + 2 * 0.75 = 3.5 and not 3.
    Tween tw = tween::scale(t, {4, 4, 4}, 1);
    EXPECT_EQ(tw.ease(), Ease::OutQuad);
    t.setLocalScale({0, 0, 0});  // code after the call sets the start, as a panel opening does
    frames(5, 0.1);
    EXPECT_NEAR(t.localScale().x, 3.0f, 1e-5f);  // 0 + 4 * 0.75
}

TEST_F(TweenTest, TweenStartedDuringAFrameFirstMovesAtTheNextFrame) {
    Transform& t = makeObject("A");
    t.gameObject().addComponent<TweenStarter>().startInUpdate = true;
    frames(1, 0.02);  // onUpdate starts the move; this frame's step 8 leaves it alone
    EXPECT_EQ(t.localPosition().x, 0.0f);
    // The frame that started the move is not counted: five further frames of 0.02 s make up the
    // 0.1 s. Comparing floats with == works because the last step lands exactly on the target.
    const int n = framesUntil([&] { return t.localPosition().x == 1.0f; }, 0.02);
    EXPECT_EQ(n, 5);
}

TEST_F(TweenTest, ValueTweenFeedsItsFunctionAndEndsExactlyOnTheTarget) {
    std::vector<float> seen;
    // Two frames fill 0.04 s. In float arithmetic 10 + (0.3f - 10) does not give back 0.3f, so the
    // exact check below needs the final value to come from the target itself.
    tween::value(10, 0.3f, 0.04f, [&](float v) { seen.push_back(v); }).setEase(Ease::Linear);
    frames(3, 0.02);
    // Three frames ran but only two calls are expected, since a finished tween must not call
    // again. ASSERT stops the test before the indexing below if there are fewer.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0], 5.15f, 1e-5f);
    EXPECT_EQ(seen[1], 0.3f);
}

TEST_F(TweenTest, FadesChangeOnlyTheOpacity) {
    GameObject& panel = engine->createObject("Panel");
    Image& image = panel.addComponent<Image>();
    image.setColor({0.2f, 0.4f, 0.6f, 0});
    CanvasGroup& group = panel.addComponent<CanvasGroup>();
    // With scaled time standing still, the first two fades can only advance through setUnscaled.
    Time::setTimeScale(0);
    tween::fade(image, 0.78f, 0.2f).setUnscaled();
    tween::fade(group, 0.4f, 0.2f).setEase(Ease::Linear).setUnscaled();
    frames(5, 0.02);
    EXPECT_NEAR(group.alpha(), 0.7f, 1e-5f);  // from 1 towards 0.4, halfway
    frames(5, 0.02);
    EXPECT_EQ(image.color(), (Color{0.2f, 0.4f, 0.6f, 0.78f}));
    EXPECT_EQ(group.alpha(), 0.4f);

    // A destroyed component stops its fade, while its object lives on.
    tween::fade(image, 0, 1).onComplete([&] { events.push_back("faded"); });
    frames(2, 0.02);
    engine->destroy(image);
    frames(60, 0.02);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(TweenSystem::get().activeCount(), 0u);
}

// --- sequences -------------------------------------------------------------------------------------

/// The opening of a panel: three scale steps with the default ease, the whole sequence out-quart.
Sequence openingSequence(Transform& t, std::vector<std::string>& events) {
    // The steps last 0.15 + 0.18 + 0.12 = 0.45 s and the callback sits at the very end. The ease
    // set on the sequence bends its timeline, while each step applies its own ease to its local
    // progress. The callback keeps a reference to events, which must outlive the sequence.
    return tween::sequence()
        .append(tween::scale(t, {0.8f, 0.8f, 1}, 0.15f))
        .append(tween::scale(t, {1.05f, 1.05f, 1}, 0.18f))
        .append(tween::scale(t, {1, 1, 1}, 0.12f))
        .appendCallback([&events] { events.push_back("opened"); })
        .setEase(Ease::OutQuart)
        .setUnscaled();
}

TEST_F(TweenTest, SequenceEaseShapesTheWholeTimelineAndEachStepKeepsItsOwn) {
    Transform& t = makeObject("Panel");
    t.setLocalScale({0, 0, 0});
    Sequence s = openingSequence(t, events);
    EXPECT_FLOAT_EQ(s.duration(), 0.45f);
    // A tenth of the duration in one frame; the first step must finish within it so that the
    // second can start from 0.8.
    frames(1, 0.045);
    // Real 0.045 s -> timeline 0.45 * OutQuart(0.1) = 0.154755 s: inside the second step, whose
    // own OutQuad runs from 0.8 at local progress (0.154755 - 0.15) / 0.18.
    const double local = (0.45 * 0.3439 - 0.15) / 0.18;
    // 0.25 is the second step's range, 1.05 - 0.8. Local progress is about 0.0264, which OutQuad
    // turns into 0.0521, so the scale is close to 0.8130.
    const double expected = 0.8 + 0.25 * (1 - (1 - local) * (1 - local));
    EXPECT_NEAR(t.localScale().x, expected, 1e-4);
    // z goes from 0 to 1 in the first step and stays there, so an exact 1 shows that this step was
    // finished and not left at its last partial value.
    EXPECT_EQ(t.localScale().z, 1.0f);
}

TEST_F(TweenTest, UnscaledSequenceOpensIn0_45SecondsWhileTheGameIsPaused) {
    Transform& t = makeObject("Panel");
    t.setLocalScale({0, 0, 0});
    frames(1, 1.0 / 60);
    Time::setTimeScale(0);
    openingSequence(t, events).onComplete([&] { events.push_back("complete"); });
    EXPECT_EQ(framesUntil([&] { return !events.empty(); }, 1.0 / 60), 27);
    // The callback is an item on the timeline and onComplete belongs to the sequence as a whole,
    // so "opened" comes first although both fall in the same frame.
    EXPECT_THAT(events, ElementsAre("opened", "complete"));
    EXPECT_EQ(t.localScale(), (Vec3{1, 1, 1}));
}

TEST_F(TweenTest, StepsStartFromWhereThePreviousStepLeftTheTarget) {
    Transform& t = makeObject("A");
    tween::sequence()
        .append(tween::localMoveX(t, 1, 0.1f).setEase(Ease::Linear))
        .append(tween::localMoveX(t, 3, 0.1f).setEase(Ease::Linear));
    // 0.15 s is halfway through the second step: from 1 to 3 that is 2. A start value taken when
    // the step was created would be 0 and give 1.5.
    frames(3, 0.05);
    EXPECT_NEAR(t.localPosition().x, 2.0f, 1e-5f);
    frames(1, 0.05);
    EXPECT_EQ(t.localPosition().x, 3.0f);
}

TEST_F(TweenTest, CompletionsAndCallbacksRunInTimelineOrder) {
    Transform& t = makeObject("A");
    // Builds a callback that logs a name. It keeps only the pointer, which is fine for the string
    // literals passed here.
    auto mark = [&](const char* what) { return [this, what] { events.push_back(what); }; };
    Sequence inner = tween::sequence();
    // The nested sequence has its own callback and its own completion; both fall at its end,
    // callback first, and ahead of anything later in the outer one.
    inner.append(tween::localMoveY(t, 1, 0.1f)).appendCallback(mark("inner-cb")).onComplete(mark("inner"));
    Sequence s = tween::sequence();
    s.append(tween::localMoveX(t, 1, 0.1f).onComplete(mark("a")))
        .appendCallback(mark("cb1"))
        .append(inner)
        .appendInterval(0.1f)
        .appendCallback(mark("cb2"))
        .onComplete(mark("seq"));
    EXPECT_FLOAT_EQ(s.duration(), 0.3f);
    const std::vector<std::string> order{"a", "cb1", "inner-cb", "inner", "cb2", "seq"};

    // Frame by frame: each event in the frame its timeline position is reached.
    std::vector<int> frameOf;
    // Ends as soon as all six events are in, or after 16 frames, one more than the 15 that 0.3 s
    // needs.
    for (int f = 1; f <= 16 && events.size() < order.size(); ++f) {
        const std::size_t before = events.size();
        engine->frame(0.02);
        // Notes the frame number for each event added by this frame, keeping frameOf parallel to
        // events.
        for (std::size_t i = before; i < events.size(); ++i) frameOf.push_back(f);
    }
    EXPECT_EQ(events, order);
    EXPECT_THAT(frameOf, ElementsAre(5, 5, 10, 10, 15, 15));
    // Read straight after the frame that completes the sequence, so finished animations, nested
    // ones included, must leave the system in that same frame.
    EXPECT_EQ(TweenSystem::get().activeCount(), 0u);
}

TEST_F(TweenTest, OneLongFrameRunsTheWholeSequenceInOrder) {
    Transform& t = makeObject("A");
    auto mark = [&](const char* what) { return [this, what] { events.push_back(what); }; };
    tween::sequence()
        .append(tween::localMoveX(t, 1, 0.1f).onComplete(mark("a")))
        .appendCallback(mark("cb1"))
        .append(tween::localMoveX(t, 5, 0.1f).onComplete(mark("b")))
        .appendCallback(mark("cb2"))
        .onComplete(mark("seq"));
    // 0.3 s passes the whole 0.2 s timeline at once; the steps must still run one after another,
    // each with its callback, rather than only the last one being applied.
    frames(1, 0.3);
    EXPECT_THAT(events, ElementsAre("a", "cb1", "b", "cb2", "seq"));
    EXPECT_EQ(t.localPosition().x, 5.0f);
}

TEST_F(TweenTest, AnAppendedTweenNoLongerRunsOnItsOwn) {
    Transform& t = makeObject("A");
    Tween step = tween::localMoveX(t, 1, 0.1f);
    // The step is created as a free tween and handed over before any frame runs, so it has had no
    // chance to move.
    Sequence s = tween::sequence().appendInterval(0.5f).append(step);
    frames(10, 0.02);
    EXPECT_EQ(t.localPosition().x, 0.0f) << "waits for its slot";
    // Only the sequence counts as active; the appended step is driven by it and no longer counted
    // itself.
    EXPECT_EQ(TweenSystem::get().activeCount(), 1u);
    s.append(s);  // refused: a sequence cannot hold itself
    // 30 frames in all make 0.6 s, the interval plus the step, so the refused append must not have
    // lengthened or ended the sequence.
    frames(20, 0.02);
    EXPECT_EQ(t.localPosition().x, 1.0f);
}

TEST_F(TweenTest, CallbacksMayStartAndKillAnimationsWhileTheyRun) {
    Transform& t = makeObject("A");
    Tween other = tween::localMoveY(t, 9, 1);
    tween::localMoveX(t, 1, 0.1f).onComplete([&] {
        // Both calls change the set of animations while the system is running this callback, so
        // its update must cope with removals and additions midway.
        other.kill();
        tween::localMoveX(t, 2, 0.1f).onComplete([&] { events.push_back("second"); });
    });
    // The first move ends in frame 5. The second starts inside that frame, first moves in frame 6
    // and ends in frame 10.
    EXPECT_EQ(framesUntil([&] { return !events.empty(); }, 0.02), 10);
    EXPECT_FALSE(other.isActive());
    EXPECT_LT(t.localPosition().y, 9.0f);
}

// --- kill, destroyed targets, faults ---------------------------------------------------------------

TEST_F(TweenTest, KillStopsWhereItIsOrJumpsToTheEnd) {
    Transform& t = makeObject("A");
    Tween a = tween::localMoveX(t, 10, 1).setEase(Ease::Linear).onComplete([&] { events.push_back("a"); });
    frames(5, 0.1);
    a.kill();
    frames(10, 0.1);
    EXPECT_NEAR(t.localPosition().x, 5.0f, 1e-4f);
    EXPECT_THAT(events, IsEmpty()) << "a killed tween does not complete";

    Tween b = tween::localMoveY(t, 3, 1).onComplete([&] { events.push_back("b"); });
    // No frame follows: the jump to the target and the completion callback both happen inside
    // kill(true).
    b.kill(true);
    EXPECT_EQ(t.localPosition().y, 3.0f);
    EXPECT_THAT(events, ElementsAre("b"));
    EXPECT_TRUE(b.isComplete());
}

TEST_F(TweenTest, KillingAStepKillsItsSequenceAndKillByTargetFindsSequences) {
    Transform& t = makeObject("A");
    Transform& u = makeObject("B");
    Tween step = tween::localMoveX(t, 1, 0.1f);
    Sequence s = tween::sequence().append(step).appendCallback([&] { events.push_back("cb"); });
    // The step now belongs to the sequence, so killing its handle takes down the whole sequence
    // and its callback never runs.
    step.kill();
    EXPECT_FALSE(s.isActive());

    tween::sequence().append(tween::scale(u, {2, 2, 2}, 1)).appendCallback([&] { events.push_back("cb"); });
    // This tween has no target of its own; the last argument names the object whose life it is
    // tied to, and kill finds it by that owner.
    tween::value(
        0, 1, 1, [](float) {}, Ref<Object>(&u.gameObject()));
    // kill returns how many animations it stopped. Matching is by the exact object, so the
    // transform does not stand in for its game object.
    EXPECT_EQ(tween::kill(u), 1) << "the sequence that scales B; the value tween's owner is B's object";
    EXPECT_EQ(tween::kill(u.gameObject()), 1);
    // 1.2 s is longer than either animation, so one that had survived would have shown itself.
    frames(60, 0.02);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(u.localScale(), Vec3::one());
}

TEST_F(TweenTest, AnimationsOfADestroyedTargetStopWithoutTouchingIt) {
    Transform& t = makeObject("Doomed");
    Transform& keep = makeObject("Keep");
    GameObject& owner = engine->createObject("Owner");
    int updatesAfterDeath = 0;
    bool dead = false;
    tween::localMove(t, {5, 5, 0}, 1).onComplete([&] { events.push_back("move"); });
    // The first step animates a living object and only the second one the doomed object, so a
    // death in a later step must also keep the closing callback from running.
    tween::sequence().append(tween::scale(keep, {2, 2, 2}, 0.1f)).append(tween::scale(t, {3, 3, 3}, 0.1f)).appendCallback([&] {
        events.push_back("seq-cb");
    });
    tween::value(
        0, 1, 1, [&](float) { updatesAfterDeath += dead; }, Ref<Object>(&owner))
        .onComplete([&] { events.push_back("value"); });
    frames(2, 0.02);
    engine->destroy(t.gameObject());
    engine->destroy(owner);
    frames(1, 0.02);  // destruction happens at this frame's end
    // Set after that frame and not before it, because the owner still lives while the frame runs
    // and may rightly be updated.
    dead = true;
    frames(100, 0.02);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(updatesAfterDeath, 0);
    EXPECT_EQ(TweenSystem::get().activeCount(), 0u);
    EXPECT_THAT(Log::lines(), IsEmpty()) << "no fault is reported for a dead target";
}

TEST_F(TweenTest, UnownedValueTweenRunsAcrossASceneLoad) {
    writeAsset("scenes/empty.json", R"({"objects": []})");
    float last = 0;
    tween::value(0, 1, 0.2f, [&](float v) { last = v; });
    engine->loadScene("empty");
    // Ten frames of 0.02 s are just enough for 0.2 s, so a load that dropped, paused or restarted
    // the tween would leave last below 1.
    frames(10, 0.02);
    EXPECT_EQ(last, 1.0f);
}

TEST_F(TweenTest, AFaultInAnUpdateIsOneLogLineAndEndsThatAnimation) {
    Transform& t = makeObject("A");
    int calls = 0;
    tween::value(
        0, 1, 1,
        [&](float) {
            ++calls;
            throw NullReferenceError("label is null");
        },
        Ref<Object>(&t))
        .onComplete([&] { events.push_back("value"); });
    // The throwing callback sits at time 0, ahead of the interval, so "after" would be logged at
    // 0.1 s if the sequence went on.
    tween::sequence().appendCallback([] { throw IndexOutOfRangeError("index 3"); }).appendInterval(0.1f).appendCallback([&] {
        events.push_back("after");
    });
    // Created after both faulty animations, so it also shows that a fault does not cut short the
    // rest of the update pass.
    Tween healthy = tween::localMoveX(t, 1, 0.1f);
    frames(20, 0.02);
    // The tween lasts 1 s and would be called in each of the 20 frames; a single call shows that
    // the first fault ended it.
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_TRUE(healthy.isComplete()) << "other animations go on";
    // The line names the owner's type and its object, which is how a fault in an anonymous
    // function can be traced back to the scene.
    EXPECT_EQ(logLinesWith("NullReferenceError in Transform.tween (A): label is null").size(), 1u);
    EXPECT_EQ(logLinesWith("IndexOutOfRangeError in sequence callback: index 3").size(), 1u);
    // The total is checked as well, so a repeated or extra message fails the test even when both
    // expected lines are present.
    EXPECT_EQ(Log::lines().size(), 2u);
}

TEST_F(TweenTest, EmptyHandlesIgnoreEveryCall) {
    Tween none;
    Sequence noSequence;
    // Setters on an empty handle still return something chainable, so callers need no check before
    // configuring it.
    none.setEase(Ease::InBack).setUnscaled().onComplete([] {});
    none.kill(true);
    noSequence.append(none).appendCallback([] {}).appendInterval(1);
    // Appending to an empty sequence handle must not create a sequence behind it, so it stays
    // invalid.
    EXPECT_FALSE(none.isActive());
    EXPECT_FALSE(noSequence.valid());
    EXPECT_EQ(none.duration(), 0.0f);
}

}  // namespace
}  // namespace tumblet::test
