// Strikes and bursts: a strike's point and save, the box's removal a tenth of a second later (and
// the second strike of a quick re-entry), the burst's fragment count rule and its cap of 120 live
// fragments, fragment placement and life, and the power-up drop.

#include "BoxdropTest.h"

#include "engine/assets/Template.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "game/boxdrop/Box.h"
#include "game/boxdrop/BuffMsg.h"
#include "game/boxdrop/ShengchengXIsa.h"
#include "game/boxdrop/Xisa.h"

#include <gmock/gmock.h>

#include <array>
#include <map>

namespace boxdrop_test {
namespace {

// --- strikes in a shipped level ---------------------------------------------------------------------

class StrikeTest : public BoxdropTest {
protected:
    // The ball is parked two units above the spot before the box is made there, so a later move
    // onto the spot is a fresh entry. The frames between the steps keep the parking, the creation
    // and the strike apart.
    void SetUp() override {
        BoxdropTest::SetUp();
        load("150");
        releaseBall();
        holdBallStill();
        putBall(away);
        frames(1);
        box = Ref<GameObject>(instantiate(field().yuzhiti, spot));
        frames(1);
    }
    int liveFragments() const { return field().xisa.count(); }
    const Vec3 spot{0, 40, 0};
    const Vec3 away{0, 42, 0};
    // Turns false once the box has been destroyed, which is how the tests see its removal.
    Ref<GameObject> box;
};

TEST_F(StrikeTest, AStrikeScoresSavesBurstsAndRemovesTheBoxATenthLater) {
    // Taken before the strike, so that sounds from loading the level are not counted.
    const std::size_t mark = playMark();
    putBall(spot);
    frames(1);
    EXPECT_EQ(score(), 1);
    EXPECT_EQ(saveFileText(), R"({"currPos":0,"fenshu":1,"savelanguage":0})");
    EXPECT_EQ(ball().tshijian, 3 - 0.02f) << "the round timer started again from 3 s (one frame ago)";
    EXPECT_EQ(plays("sounds/smash.wav", mark), 1);
    EXPECT_GE(liveFragments(), 5);
    EXPECT_LE(liveFragments(), 9);
    frames(4);  // 0.08 s after the strike
    EXPECT_TRUE(box) << "the box stays until 0.1 s have passed";
    // The fifth frame after the strike brings the elapsed time to 5 x 0.02 = 0.1 s.
    frames(1);
    EXPECT_FALSE(box);
    EXPECT_EQ(score(), 1);
}

// The strikes fall on the first and third frames, 0.04 s apart, while the box is still waiting for
// its removal. Ten more frames (0.2 s) pass the end of both delays, and the score must stay at 2
// when the second one runs out.
TEST_F(StrikeTest, LeavingAndReenteringWithinTheTenthCountsTwice) {
    putBall(spot);
    frames(1);
    putBall(away);
    frames(1);
    putBall(spot);
    frames(1);
    EXPECT_EQ(score(), 2);
    EXPECT_GE(liveFragments(), 10) << "two bursts";
    frames(10);
    EXPECT_FALSE(box);
    EXPECT_EQ(score(), 2);
}

TEST_F(StrikeTest, OnlyTheBallStrikes) {
    GameObject& other = engine->createObject("Stone");
    other.transform().setPosition(away);
    // Without gravity the stone stays where it is put. It starts at the ball's parking place and
    // enters the box by the same move, so only its identity differs from a real strike.
    other.addComponent<Rigidbody2D>().setGravityScale(0);
    other.addComponent<CircleCollider2D>().setRadius(0.2f);
    frames(1);
    other.transform().setPosition(spot);
    frames(3);
    EXPECT_EQ(score(), 0);
    EXPECT_TRUE(box);
    EXPECT_EQ(liveFragments(), 0);
}

struct LifeCase {
    // The range, in seconds, within which fragments of this level end their life.
    const char* scene;
    float shortest, longest;
};

class FragmentLifeTest : public BoxdropTest, public ::testing::WithParamInterface<LifeCase> {};

// The two waits bracket the range. For level 150 the first is 3 / 0.02 - 1 = 149 frames (2.98 s),
// when no piece may be gone. The second is 2 / 0.02 + 3 = 103 frames, ending at 5.04 s, when none
// may be left. For level 1000 the checks fall at 0.98 s and 2.04 s.
TEST_P(FragmentLifeTest, FragmentsLeaveTheListWhenTheirTimeIsUp) {
    load(GetParam().scene);
    releaseBall();
    holdBallStill();
    putBall({0, 40, 0});
    frames(1);
    instantiate(field().yuzhiti, Vec3{0, 40, 0});
    frames(1);  // the strike
    // A copy of the references, because the live list shrinks as the pieces expire and could not
    // show afterwards which of them died.
    std::vector<Ref<GameObject>> pieces(field().xisa.begin(), field().xisa.end());
    ASSERT_GE(pieces.size(), 5u);
    // Takes the ball well clear of the spot, since another burst would add fragments and upset the
    // counts below.
    putBall({0, 60, 0});
    const int shortest = static_cast<int>(GetParam().shortest / 0.02f) - 1;
    frames(shortest);
    for (const auto& p : pieces) EXPECT_TRUE(p) << "gone before " << GetParam().shortest << " s";
    EXPECT_EQ(field().xisa.count(), static_cast<int>(pieces.size()));
    frames(static_cast<int>((GetParam().longest - GetParam().shortest) / 0.02f) + 3);
    for (const auto& p : pieces) EXPECT_FALSE(p) << "alive after " << GetParam().longest << " s";
    EXPECT_EQ(field().xisa.count(), 0) << "each fragment took itself off the list";
}

INSTANTIATE_TEST_SUITE_P(Scenes, FragmentLifeTest, ::testing::Values(LifeCase{"150", 3, 5}, LifeCase{"1000", 1, 2}),
                         [](const auto& info) { return std::string("Level") + info.param.scene; });

TEST_F(BoxdropTest, FragmentsFlyApartAndLeavingTheLevelLogsNothing) {
    load("1000");
    releaseBall();
    frames(60);
    // A burst gives at most nine fragments, so more than 20 needs at least three struck boxes.
    ASSERT_GT(field().xisa.count(), 20) << "the ball falls through the field";
    float fastest = 0;
    for (const auto& piece : field().xisa) fastest = std::max(fastest, piece->getComponent<Rigidbody2D>()->velocity().length());
    EXPECT_GT(fastest, 1.0f) << "fragments are kicked out of the box";
    // Fragments are still alive here, so the change of scene destroys them before their time is
    // up. That path must not log anything either.
    engine->loadScene("start");
    frames(1);
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty log.
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
}

// --- the burst rule, on a small scene ----------------------------------------------------------------

class BurstTest : public BoxdropTest {
protected:
    // Builds the smallest scene in which a burst can run. The templates and the scene file must be
    // written before load() reads them, and the two pointers can be fetched only after it. The
    // power-up list starts empty, so nothing drops unless a test adds a template.
    void SetUp() override {
        BoxdropTest::SetUp();
        writeAsset("templates/Piece.json", R"({"name": "Piece", "components": [{"type": "Xisa"}]})");
        writeAsset("templates/Gift.json", R"({"name": "Gift", "components": [{"type": "BuffMsg", "bufLeix": "bianxiao"}]})");
        writeAsset("scenes/burst.json", R"({
          "objects": [
            {"name": "Field", "components": [{"type": "BoxShengcheng", "yuzhiti": "Piece", "geshu": 0}]},
            {"name": "Burst", "components": [{"type": "ShengchengXIsa", "xisa": "Piece", "buffList": []}]},
            {"name": "Ball", "tag": "Player", "components": [
              {"type": "AudioSource", "clip": "tone:440:0.05"},
              {"type": "BoxPlayer", "jisui": "Ball", "isGameOver": true}]},
            {"name": "Struck", "position": [1, 2, 3]}
          ]})");
        load("burst");
        burst = ShengchengXIsa::instance.get();
        struck = &at("Struck").transform();
    }
    /// Bursts once and returns the fragments it spawned; they leave the list at once.
    std::vector<GameObject*> burstOnce() {
        // New fragments are appended, so the entries from the old count onwards are this burst's.
        // They stay on the live list and count towards the cap until the caller removes them, and
        // the returned pointers are good only until then.
        List<Ref<GameObject>>& live = field().xisa;
        const int before = live.count();
        burst->shengc(*struck);
        std::vector<GameObject*> out;
        for (int i = before; i < live.count(); ++i) out.push_back(live[i].get());
        return out;
    }
    // Destroys the live fragments and runs the frame in which they take themselves off the list. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void dropFragments() {
        for (const auto& r : field().xisa)
            if (r) engine->destroy(*r);
        frames(1);
        ASSERT_EQ(field().xisa.count(), 0);
    }
    /// Fills the live list with `n` stand-ins.
    void fillLive(int n) {
        // Plain objects without the Xisa component, so they count towards the cap but have no life
        // of their own that would end.
        for (int i = 0; i < n; ++i) field().xisa.add(Ref<GameObject>(engine->createObject("StandIn")));
    }
    int gifts() const { return static_cast<int>(engine->findObjectsOfType<BuffMsg>().size()); }
    ShengchengXIsa* burst = nullptr;
    Transform* struck = nullptr;
};

// Each factor is a new draw: P(6) = 4/5 x 2/5 and P(7) = 4/5 x 3/5 x 3/5. A single draw per burst
// would make all five counts equally likely at 0.2, far outside the tolerance for nine fragments
// (0.0384).
TEST_F(BurstTest, EveryBurstSpawnsFiveToNineWithAFreshDrawBeforeEachSpawn) {
    // After the fifth fragment a sixth follows with chance 4/5, a seventh then with 3/5, and so on:
    // P(5) = 1/5, P(6) = 8/25, P(7) = 36/125, P(8) = 96/625, P(9) = 24/625.
    const std::map<int, double> expected{{5, 0.2}, {6, 0.32}, {7, 0.288}, {8, 0.1536}, {9, 0.0384}};
    std::map<int, int> seen;
    const int bursts = 3000;
    for (int i = 0; i < bursts; ++i) {
        ++seen[static_cast<int>(burstOnce().size())];
        // Keep the list short (the cap) and the scene small.
        for (const auto& r : field().xisa) engine->destroy(*r);
        // Cleared by hand because destroyed objects leave only when a frame runs. With at least
        // five fragments a burst, the list would otherwise reach the cap of 120 within 24 bursts
        // and later bursts would count as 0.
        field().xisa.clear();
        if (i % 100 == 99) frames(1);
    }
    for (const auto& [count, n] : seen) EXPECT_THAT(count, ::testing::AllOf(::testing::Ge(5), ::testing::Le(9)));
    // A count that never came up reads as 0 from the map and so fails against its expected share.
    for (const auto& [count, p] : expected)
        EXPECT_NEAR(static_cast<double>(seen[count]) / bursts, p, 0.035) << count << " fragments";
}

TEST_F(BurstTest, FragmentsSitUpAndRightOfTheBoxInItsPlane) {
    // Both start outside the allowed 0.1 to 0.3, so the first offsets replace them. At least 250
    // fragments give 500 offsets, enough to come near both ends and show that the whole range is
    // used.
    float minD = 1, maxD = 0;
    for (int i = 0; i < 50; ++i) {
        for (GameObject* g : burstOnce()) {
            const Vec3 p = g->transform().position();
            const Vec3 d = p - Vec3{1, 2, 3};
            for (float c : {d.x, d.y}) {
                EXPECT_GE(c, 0.1f - 1e-5f);
                EXPECT_LE(c, 0.3f + 1e-5f);
                minD = std::min(minD, c);
                maxD = std::max(maxD, c);
            }
            EXPECT_EQ(p.z, 3);
            EXPECT_EQ(g->transform().rotation(), Quat::identity());
            EXPECT_TRUE(g->getComponent<Xisa>());
        }
        dropFragments();
    }
    EXPECT_LT(minD, 0.12f);
    EXPECT_GT(maxD, 0.28f);
}

struct CapCase {
    int live;
    bool spawns;
};

class BurstCapTest : public BurstTest, public ::testing::WithParamInterface<CapCase> {};

// With 119 live the burst still spawns its full five to nine, taking the list to as many as 128. A
// test before each fragment would stop after the first one.
TEST_P(BurstCapTest, TheCapIsTestedOnceWhenTheBurstBegins) {
    fillLive(GetParam().live);
    const std::size_t mark = playMark();
    const auto spawned = burstOnce();
    if (GetParam().spawns) {
        EXPECT_GE(spawned.size(), 5u);
        EXPECT_LE(spawned.size(), 9u);
    } else {
        EXPECT_TRUE(spawned.empty());
    }
    EXPECT_EQ(plays("tone:440:0.05", mark), 1) << "the smash sound plays either way";
}

INSTANTIATE_TEST_SUITE_P(LiveFragments, BurstCapTest,
                         ::testing::Values(CapCase{0, true}, CapCase{119, true}, CapCase{120, false}, CapCase{128, false}));

// Emptying the list after every tenth burst keeps it at 90 or fewer, so the cap plays no part. At
// the usual rate 500 bursts would drop about 50 power-ups.
TEST_F(BurstTest, WithoutPowerUpTemplatesNothingDrops) {
    for (int i = 0; i < 500; ++i) {
        burstOnce();
        if (i % 10 == 9) dropFragments();
    }
    EXPECT_EQ(gifts(), 0);
}

TEST_F(BurstTest, AboutOneBurstInTenDropsAPowerUpEvenWhenFragmentsAreCapped) {
    burst->buffList.add(Template::named("Gift"));
    // A full list keeps the 2000 bursts from adding fragments, leaving only power-ups to count.
    fillLive(120);
    const int bursts = 2000;
    for (int i = 0; i < bursts; ++i) burstOnce();
    EXPECT_EQ(field().xisa.count(), 120) << "no fragments";
    const double rate = static_cast<double>(gifts()) / bursts;
    // Ten of 101 equally likely values is about 0.099, or 198 drops in 2000 bursts. The tolerance
    // admits roughly 148 to 248.
    EXPECT_NEAR(rate, 10.0 / 101.0, 0.025);
    for (BuffMsg* g : engine->findObjectsOfType<BuffMsg>()) {
        EXPECT_EQ(g->bufLeix, BuffMeiju::bianxiao) << "the one template is every drop";
        // No frame has run since the bursts, so the drops are still exactly where they were
        // created.
        EXPECT_EQ(g->transform().position(), (Vec3{1, 2, 3})) << "dropped where the box was";
    }
}

}  // namespace
}  // namespace boxdrop_test
