// The ball's round and power-ups: the round end below and at the target (and its repeats), the
// power-up rules (a touch replaces the active one, a tap does not; expiry undoes only the active
// kind; more boxes adds 1 to 4), the 6-second life of an uncollected power-up, and timers that
// stand still while the ball waits.

#include "BoxdropTest.h"

#include "engine/assets/Template.h"
#include "engine/core/SceneManager.h"
#include "engine/render/SpriteRenderer.h"
#include "game/boxdrop/Box.h"
#include "game/boxdrop/BuffMsg.h"
#include "game/boxdrop/DaojishiHuan.h"

#include <gmock/gmock.h>

#include <set>

namespace boxdrop_test {
namespace {

/// A level whose ball plays but strikes nothing: it stays on the bar, so only the clock runs.
class RoundTest : public BoxdropTest {
protected:
    void SetUp() override {
        BoxdropTest::SetUp();
        load("150");
        frames(20);
        // Clearing the flag by hand starts the clock without a release. The bar therefore stays
        // and keeps the ball out of the field.
        ball().isGameOver = false;
    }
    /// The five result objects, as the ball names them: shown or not.
    std::vector<std::string> shownResults() const {
        std::vector<std::string> out;
        // The order of this list is the order of the result, and the tests compare whole vectors.
        // Expected lists have to name the objects in this order.
        const std::pair<const char*, Ref<GameObject>> all[] = {{"overShow", ball().overShow},
                                                               {"overShowBtn", ball().overShowBtn},
                                                               {"overShowFs", ball().overShowFs},
                                                               {"guoguan", ball().guoguan},
                                                               {"gongxi", ball().gongxi}};
        for (const auto& [name, g] : all)
            if (g->activeInHierarchy()) out.push_back(name);
        return out;
    }
};

// A score at the round end and the result objects it should bring up, listed in the order of
// shownResults().
struct RoundEndCase {
    int score;
    std::vector<std::string> shown;
};

class RoundEndTest : public RoundTest, public ::testing::WithParamInterface<RoundEndCase> {};

// Runs one round to its end with a given score. The level has 150 boxes, and the same number is
// the target that decides between game over and congratulations.
TEST_P(RoundEndTest, TheTimerRunningOutShowsTheResultForTheScore) {
    setScore(GetParam().score);
    frames(95);  // 1.9 s of the 2-second timer
    EXPECT_THAT(shownResults(), ::testing::IsEmpty());
    // Marked just before the end, so the counts below cover the round end alone.
    const std::size_t mark = playMark();
    frames(10);
    EXPECT_EQ(shownResults(), GetParam().shown);
    const bool over = GetParam().score < 150;
    EXPECT_EQ(plays("sounds/gameover.wav", mark), over ? 1 : 0);
    EXPECT_EQ(plays("sounds/congrats.wav", mark), over ? 0 : 1);
    // 105 frames are 2.1 s, so the new 2-second timer has run for about 0.1 s and stands near 1.9.
    EXPECT_GT(ball().tshijian, 1.8f) << "the timer starts again from 2 s";
    EXPECT_FALSE(ball().isGameOver) << "the round end stops nothing";
}

// 149 and 150 pin the boundary: reaching the target exactly already counts as passing.
INSTANTIATE_TEST_SUITE_P(Scores, RoundEndTest,
                         ::testing::Values(RoundEndCase{0, {"overShow", "overShowBtn", "overShowFs", "guoguan"}},
                                           RoundEndCase{149, {"overShow", "overShowBtn", "overShowFs", "guoguan"}},
                                           RoundEndCase{150, {"overShowBtn", "overShowFs", "guoguan", "gongxi"}},
                                           RoundEndCase{151, {"overShowBtn", "overShowFs", "guoguan", "gongxi"}}));

/// The ring of dots around the ball: how many are lit, and whether it is shown.
struct RingState {
    int lit = 0, dots = 0;
    bool shown = false;
    float fraction = 0;
};

// Reads the ring from its dots. A dot counts as lit in either the normal or the warning colour,
// and shown ends up as the state of the last dot, or false for a ring without dots.
RingState ringOf(const GameObject& ring) {
    RingState r;
    const auto* h = ring.getComponent<DaojishiHuan>();
    r.fraction = h->fraction();
    for (Transform* dot : ring.transform().children()) {
        ++r.dots;
        r.shown = dot->gameObject().activeInHierarchy();
        if (dot->gameObject().getComponent<SpriteRenderer>()->color() == h->litColor ||
            dot->gameObject().getComponent<SpriteRenderer>()->color() == h->lowColor)
            ++r.lit;
    }
    return r;
}

// The fraction is the time left divided by the value the timer was last set to, so the same ring
// works for rounds of 2, 3 and 6 s. Each block sets the timer anew and checks that the full mark
// moves with it.
TEST_F(RoundTest, TheCountdownRingEmptiesFromWhateverTheTimerWasLastSetTo) {
    const GameObject& ring = at("Countdown");
    frames(50);  // 1 s of the 2-second timer: half the ring
    RingState r = ringOf(ring);
    ASSERT_EQ(r.dots, 24);
    EXPECT_TRUE(r.shown);
    EXPECT_NEAR(r.fraction, 0.5f, 0.03f);
    // Half of 24 dots is 12. One more or less is allowed, since the time left may fall on either
    // side of a dot's step.
    EXPECT_NEAR(r.lit, 12, 1);

    ball().changeMsg();  // a strike: 3 s, a full ring
    frames(1);
    EXPECT_NEAR(ringOf(ring).fraction, 1.0f, 0.01f);
    frames(100);  // 2 s of 3: a third left, in the warning colour
    // 101 frames have run since the strike, so 0.98 s of 3 are left, a fraction of about 0.33.
    r = ringOf(ring);
    EXPECT_NEAR(r.fraction, 1.0f / 3, 0.02f);
    // The first child is still lit with a third of the ring left, so its colour shows whether the
    // warning has begun.
    EXPECT_EQ(ring.transform().children().front()->gameObject().getComponent<SpriteRenderer>()->color(),
              ring.getComponent<DaojishiHuan>()->lowColor);

    // The timer jumps from about 1 s up to 6, which the ring has to take as a new full mark. 150
    // frames later 3 s of 6 are left.
    ball().tshijian = 6;  // a replay sets 6 s
    frames(150);
    EXPECT_NEAR(ringOf(ring).fraction, 0.5f, 0.02f);

    // The dots stand just outside the ball, whatever its size (the power-ups scale it).
    ball().transform().setLocalScale({1, 1, 1});
    frames(1);
    const Vec3 c = ball().transform().position();
    for (Transform* dot : ring.transform().children()) {
        const Vec3 d = dot->position() - c;
        // At scale 1 the ball's radius is 0.5, and the dots keep a gap of 0.1 beyond it.
        EXPECT_NEAR(std::hypot(d.x, d.y), 0.5f + 0.1f, 1e-3f);
    }

    ball().isGameOver = true;  // waiting for the release: no ring
    frames(1);
    EXPECT_FALSE(ringOf(ring).shown);
}

TEST_F(RoundTest, ReachingTheTargetAfterAGameOverShowsBothAtTheNextRoundEnd) {
    setScore(140);
    frames(105);
    ASSERT_THAT(shownResults(), ::testing::Contains("overShow"));
    // The first round end came 0.1 s ago and restarted the timer. The next 105 frames reach 4.2 s,
    // just past the second end at 4.0 s.
    setScore(150);
    frames(105);
    // The second round end adds its own objects and hides none of the earlier ones, so overShow
    // and gongxi are up together.
    EXPECT_EQ(shownResults(), (std::vector<std::string>{"overShow", "overShowBtn", "overShowFs", "guoguan", "gongxi"}));
    EXPECT_EQ(label("Canvas/Score"), "150");
}

TEST_F(RoundTest, AStrikeRestartsTheTimerFromThreeSeconds) {
    frames(90);  // 1.8 s: 0.2 s left
    ball().changeMsg();
    frames(140);  // 2.8 s later the round still goes on
    EXPECT_THAT(shownResults(), ::testing::IsEmpty());
    // 155 frames after the strike is 3.1 s. A timer set to 3 s has run out by then, while one that
    // added 3 s to the 0.2 left would need 3.2 s.
    frames(15);
    EXPECT_THAT(shownResults(), ::testing::Contains("guoguan"));
}

TEST_F(RoundTest, ResultPanelRollsTheScoreUpWhenShown) {
    setScore(12);
    frames(105);
    // Read about 0.1 s after the panel appeared, while the number is still rolling.
    const std::string early = label("Canvas/ScoreDisplay/Value");
    // Another 1.2 s brings the clock to 3.3 s. The next round end, at 4.0 s, does not interfere
    // yet.
    frames(60);
    EXPECT_NE(early, "12");
    EXPECT_EQ(label("Canvas/ScoreDisplay/Value"), "12");
}

// --- power-ups --------------------------------------------------------------------------------------

class BuffTest : public BoxdropTest {
protected:
    // Releases the ball so that it plays and its timers run, then makes it kinematic and parks it
    // away from the boxes.
    void SetUp() override {
        BoxdropTest::SetUp();
        load("150");
        releaseBall();
        holdBallStill();
        putBall(park);
        frames(1);
    }
    /// Drops a power-up of a shipped template at a point.
    Ref<GameObject> drop(const char* kind, Vec3 at) {
        return Ref<GameObject>(instantiate(Template::named(std::string("boxdrop/Buff") + kind), at));
    }
    /// The ball touches a power-up (and moves away again).
    void touch(const Ref<GameObject>& buff) {
        // One frame on the power-up lets the trigger fire and one frame back at the parking spot
        // ends the contact. Two frames have therefore passed since the pick-up when this returns.
        putBall(buff->transform().position());
        frames(1);
        putBall(park);
        frames(1);
    }
    // Worked out from the camera at each call, because the camera follows the ball and a fixed
    // point could leave the screen.
    Vec3 onScreen() const { return at("Main Camera").transform().position() + Vec3{0.8f, -1.5f, 10}; }
    // Far above the top of the box field, which ends at 13.89, so the parked ball strikes nothing.
    const Vec3 park{0, 45, 0};
};

TEST_F(BuffTest, TouchingReplacesTheActivePowerUpAndExpiryUndoesOnlyTheNewKind) {
    Ref<GameObject> grow = drop("Bianda", {0, 50, 0});
    touch(grow);
    EXPECT_EQ(ball().transform().localScale(), (Vec3{1, 1, 1}));
    EXPECT_TRUE(ball().isGetBuff);
    EXPECT_EQ(ball().buff, BuffMeiju::bianda);
    // With the two frames of touch() this is 0.12 s after the pick-up.
    frames(4);
    EXPECT_FALSE(grow) << "collected power-ups go 0.1 s later";

    frames(40);  // 0.8 s into the first power-up
    Ref<GameObject> heavy = drop("Zengjiazhongli", {0, 55, 0});
    touch(heavy);
    EXPECT_EQ(ball().buff, BuffMeiju::zengjiazhongli);
    EXPECT_EQ(ballBody().gravityScale(), 3) << "endZli";
    EXPECT_EQ(ball().transform().localScale(), (Vec3{1, 1, 1})) << "the first kind's effect stays";
    EXPECT_NEAR(ball().chixu, 3 - 2 * 0.02f, 1e-4) << "a touch starts the 3 seconds again (two frames ago)";

    // The first power-up began 46 frames before the second. Had the 3 seconds not started again,
    // the time would be up about 104 frames after the second touch, well before this check.
    frames(140);  // 2.8 s after the touch: still heavy
    EXPECT_EQ(ballBody().gravityScale(), 3);
    frames(15);
    EXPECT_FALSE(ball().isGetBuff);
    EXPECT_EQ(ballBody().gravityScale(), 1) << "back to chushi";
    EXPECT_EQ(ball().transform().localScale(), (Vec3{1, 1, 1})) << "only the active kind is undone";
    EXPECT_EQ(ball().chixu, 3);
}

// What the ball's scale and gravity should be while one kind is active. Both are given for each
// kind, so an effect on the wrong property is caught too.
struct ExpiryCase {
    const char* kind;
    Vec3 scaleWhileActive;
    float gravityWhileActive;
};

class BuffExpiryTest : public BuffTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(BuffExpiryTest, EachKindLastsThreeSecondsAndEndsAtRest) {
    touch(drop(GetParam().kind, {0, 50, 0}));
    EXPECT_EQ(ball().transform().localScale(), GetParam().scaleWhileActive);
    EXPECT_EQ(ballBody().gravityScale(), GetParam().gravityWhileActive);
    // 162 frames, or 3.24 s, after the touch, so the 3 seconds are over whichever kind was picked
    // up.
    frames(160);
    EXPECT_FALSE(ball().isGetBuff);
    EXPECT_EQ(ball().transform().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(ballBody().gravityScale(), 1);
}

// The last argument names each case after its kind, so a failing test shows the kind and not an
// index.
INSTANTIATE_TEST_SUITE_P(Kinds, BuffExpiryTest,
                         ::testing::Values(ExpiryCase{"Bianda", {1, 1, 1}, 1}, ExpiryCase{"Bianxiao", {0.3f, 0.3f, 0.3f}, 1},
                                           ExpiryCase{"Zengjiazhongli", {0.5f, 0.5f, 0.5f}, 3}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST_F(BuffTest, TappingCollectsOnlyWhileNoPowerUpIsActive) {
    field().playerGener = 0;  // taps place no boxes here
    Ref<GameObject> first = drop("Bianxiao", onScreen());
    tap(onScreen());
    EXPECT_EQ(ball().buff, BuffMeiju::bianxiao);
    EXPECT_EQ(ball().transform().localScale(), (Vec3{0.3f, 0.3f, 0.3f}));
    EXPECT_NEAR(ball().chixu, 3 - 2 * 0.02f, 1e-4) << "the 3 seconds run from the tap's frame";
    frames(5);
    EXPECT_FALSE(first);

    Ref<GameObject> second = drop("Bianda", onScreen());
    frames(1);
    tap(onScreen());
    // A collected power-up would be gone after 0.1 s. Waiting 0.2 s makes its survival proof that
    // the tap did not collect it.
    frames(10);
    EXPECT_TRUE(second) << "a tap while a power-up is active leaves it in place";
    EXPECT_EQ(ball().buff, BuffMeiju::bianxiao);
    EXPECT_EQ(ball().transform().localScale(), (Vec3{0.3f, 0.3f, 0.3f}));
}

TEST_F(BuffTest, ATapOnAPowerUpAlsoPlacesABoxThere) {
    const int boxes = static_cast<int>(engine->findObjectsOfType<Box>().size());
    Ref<GameObject> gift = drop("Bianda", onScreen());
    tap(onScreen());
    EXPECT_TRUE(ball().isGetBuff);
    // The ball and the field both react to the same tap, so the power-up does not use it up.
    EXPECT_EQ(static_cast<int>(engine->findObjectsOfType<Box>().size()), boxes + 1);
    EXPECT_EQ(field().playerGener, 9);
}

TEST_F(BuffTest, AnUncollectedPowerUpGoesAfterSixSeconds) {
    Ref<GameObject> gift = drop("Bianxiao", {0, 60, 0});
    frames(300);  // 6 s after its first frame, less one frame
    EXPECT_TRUE(gift);
    frames(2);
    EXPECT_FALSE(gift);
    EXPECT_FALSE(ball().isGetBuff);
}

TEST_F(BuffTest, MoreBoxesAddsOneToFourAndItsEndChangesNothing) {
    std::set<int> added;
    // The gain is random, so the rule is tried 200 times. If the four gains are equally likely,
    // one of them would stay unseen with a chance of 0.75 to the power of 200, practically zero.
    for (int i = 0; i < 200; ++i) {
        const int before = field().playerGener;
        ball().buff = BuffMeiju::xiangzijiajia;
        // Called directly, without a power-up object, so the gain can be read off before any frame
        // runs.
        ball().chuliBuff();
        const int gain = field().playerGener - before;
        ASSERT_GE(gain, 1);
        ASSERT_LE(gain, 4);
        added.insert(gain);
        EXPECT_EQ(label("Canvas/Stock/Count"), "x " + std::to_string(field().playerGener));
        const Vec3 scale = ball().transform().localScale();
        const float gravity = ballBody().gravityScale();
        const int stock = field().playerGener;
        // Ending this kind has nothing to undo: the added boxes stay in stock, and scale and
        // gravity are not reset on its account.
        ball().chuliBuffJieshu();
        ASSERT_EQ(field().playerGener, stock);
        ASSERT_EQ(ball().transform().localScale(), scale);
        ASSERT_EQ(ballBody().gravityScale(), gravity);
    }
    EXPECT_EQ(added, (std::set<int>{1, 2, 3, 4}));

    // Collected by the ball: the same through the power-up.
    const int before = field().playerGener;
    touch(drop("Xiangzijiajia", {0, 50, 0}));
    EXPECT_GE(field().playerGener, before + 1);
    EXPECT_LE(field().playerGener, before + 4);
}

TEST_F(BuffTest, WhileTheBallWaitsNeitherTimerMoves) {
    touch(drop("Bianda", {0, 50, 0}));
    frames(50);
    const float chixu = ball().chixu;
    const float tshijian = ball().tshijian;
    ball().isGameOver = true;
    // 8 s is longer than either timer could last, so a timer that ran on would have expired and
    // shrunk the ball.
    frames(400);
    // Compared exactly, because a stopped timer must not lose even one frame.
    EXPECT_EQ(ball().chixu, chixu);
    EXPECT_EQ(ball().tshijian, tshijian);
    EXPECT_EQ(ball().transform().localScale(), (Vec3{1, 1, 1}));
    ball().isGameOver = false;
    // About 1.96 s are left, which is 98 frames. The 3 extra cover the fraction cut off by the
    // cast and the frame in which the effect ends.
    frames(static_cast<int>(chixu / 0.02f) + 3);
    EXPECT_EQ(ball().transform().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
}

TEST_F(BoxdropTest, WithoutABodyOnTheBallTheHeavyPowerUpFailsThatCallOnly) {
    load("150");
    engine->destroy(*ball().gameObject().getComponent<Rigidbody2D>());
    // A destroyed component goes at the end of a frame, so one has to run before the ball is
    // really without a body.
    frames(1);
    ball().buff = BuffMeiju::zengjiazhongli;
    // The call goes through dispatch under the name given here, which turns the thrown error into
    // a log line with that name and lets the test go on.
    Engine::dispatch(&ball(), "chuliBuff", [&] { ball().chuliBuff(); });
    EXPECT_THAT(logLinesWith("NullReferenceError in BoxPlayer.chuliBuff"), ::testing::SizeIs(1));
}

}  // namespace
}  // namespace boxdrop_test
