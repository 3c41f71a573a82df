// The box field of each level and tap-to-place: the field's count and rectangle, the stock label,
// and what a tap does with stock, without stock and while the ball still waits.

#include "BoxdropTest.h"

#include "engine/physics/Collider2D.h"
#include "game/boxdrop/BofangYinxiao.h"
#include "game/boxdrop/Box.h"

#include <gmock/gmock.h>

namespace boxdrop_test {
namespace {

// Checks what a loaded level contains and what a tap on its field does. The parameter is both the
// scene's name and its expected box count, so one test body covers the four levels. The tap tests
// compare the number of Box objects, the stock and the play log with values taken before the tap.
// They first release the ball and make it kinematic where a falling ball would disturb the counts.
class LevelFieldTest : public BoxdropTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelFieldTest, TheFirstFrameScattersGeshuBoxesInsideTheRectangle) {
    const int geshu = GetParam();
    // A score other than 0 is set before the load, so the 0 expected further down has to come from
    // the level's own start.
    setScore(77);
    load(std::to_string(geshu));
    EXPECT_EQ(field().geshu, geshu);
    const auto boxes = engine->findObjectsOfType<Box>();
    ASSERT_EQ(static_cast<int>(boxes.size()), geshu);
    // The limits start far outside the field, so the first box replaces all four. This needs at
    // least one box, which the ASSERT above has made sure of.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (Box* b : boxes) {
        const Vec3 p = b->transform().position();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        EXPECT_EQ(p.z, 0);
    }
    EXPECT_GE(minX, -1.749f);
    EXPECT_LE(maxX, 1.749f);
    EXPECT_GE(minY, -4.745f);
    EXPECT_LE(maxY, 13.89f);
    // Scattered over the whole rectangle, not bunched in a corner of it.
    EXPECT_LT(minX, -1.2f);
    // With 150 boxes this is the tightest case. The strip beyond 1.2 is 0.549 of the 3.498 width,
    // about 16%, so an even scatter leaves it empty about once in 100 billion runs.
    EXPECT_GT(maxX, 1.2f);
    EXPECT_LT(minY, -2.0f);
    EXPECT_GT(maxY, 11.0f);

    EXPECT_EQ(label("Canvas/Stock/Count"), "x 10");
    EXPECT_TRUE(ball().isGameOver) << "the ball waits for its release";
    EXPECT_TRUE(shown("Shaft/Zuduan"));
    EXPECT_EQ(ball().gameObject().tag(), "Player");
    EXPECT_EQ(ball().transform().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(score(), 0) << "a level starts from 0";
    // The text is compared byte for byte, so key order and the absence of spaces count too.
    EXPECT_EQ(saveFileText(), R"({"currPos":0,"fenshu":0,"savelanguage":0})");
    // The message after << is evaluated on failure alone, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFieldTest, ::testing::Values(150, 300, 500, 1000));

TEST_F(BoxdropTest, TheFieldHoldsTheBallOnTheBarAndInsideTheWalls) {
    load("150");
    frames(120);
    const Vec3 p = ball().transform().position();
    EXPECT_GT(p.y, at("Shaft/Zuduan").transform().position().y) << "the bar holds the ball";
    EXPECT_NEAR(ballBody().velocity().y, 0, 0.05f);
    // Released above a wall's inner side, the ball falls to the floor inside the shaft.
    releaseBall();
    // This point lies above the field's upper limit of 13.89 and close to the right wall.
    putBall({1.6f, 14.5f, 0});
    // The velocity has to be set after putBall(), which zeroes it. The push to the right drives
    // the ball against the wall during the fall.
    ballBody().setVelocity({6, 0});
    frames(60 * 8);
    const Vec3 end = ball().transform().position();
    EXPECT_LT(std::abs(end.x), 1.9f);
    EXPECT_GT(end.y, at("Shaft/Floor").transform().position().y);
    EXPECT_LT(end.y, -4.5f);
}

// --- tap to place -----------------------------------------------------------------------------

class TapTest : public BoxdropTest {
protected:
    void SetUp() override {
        BoxdropTest::SetUp();
        load("150");
        frames(30);
        // The baseline for placed(), which reports the difference. A box that disappears during a
        // test would lower that number.
        boxesBefore = static_cast<int>(engine->findObjectsOfType<Box>().size());
    }
    int placed() const { return static_cast<int>(engine->findObjectsOfType<Box>().size()) - boxesBefore; }
    int boxesBefore = 0;
};

TEST_F(TapTest, WithStockATapPlacesABoxAtThePointAndPlaysThePlacingSound) {
    releaseBall();
    // The camera follows the ball, so a ball that stays put also keeps the view from running down
    // the shaft between taps.
    holdBallStill();
    const std::size_t mark = playMark();
    const Vec3 camera = at("Main Camera").transform().position();
    const Vec3 point{camera.x + 0.7f, camera.y - 1.3f, 0};
    tap(point);
    ASSERT_EQ(placed(), 1);
    EXPECT_EQ(field().playerGener, 9);
    EXPECT_EQ(label("Canvas/Stock/Count"), "x 9");
    EXPECT_EQ(plays("sounds/place.wav", mark), 1);
    // The placed box is found by its creation index, which avoids relying on the order of the
    // search result.
    const Box* newest = nullptr;
    for (Box* b : engine->findObjectsOfType<Box>())
        if (!newest || b->gameObject().creationIndex() > newest->gameObject().creationIndex()) newest = b;
    EXPECT_NEAR(newest->transform().position().x, point.x, 1e-3);
    EXPECT_NEAR(newest->transform().position().y, point.y, 1e-3);
    EXPECT_EQ(newest->transform().position().z, 0);
    EXPECT_TRUE(newest->gameObject().getComponent<Collider2D>()->isTrigger());

    // Nine boxes are left after the first tap, so nine of these twelve taps place one and the last
    // three find the stock empty. That gives ten boxes and ten sounds in total.
    for (int i = 0; i < 12; ++i) tap(point);
    EXPECT_EQ(placed(), 10) << "the stock runs out after ten";
    EXPECT_EQ(field().playerGener, 0);
    EXPECT_EQ(label("Canvas/Stock/Count"), "x 0");
    EXPECT_EQ(plays("sounds/place.wav", mark), 10);
}

TEST_F(TapTest, WithoutStockATapDoesNothing) {
    releaseBall();
    holdBallStill();
    field().playerGener = 0;
    // The stock was written directly, so the label is refreshed by hand before it is compared.
    field().changeUi();
    const std::size_t mark = playMark();
    tap(at("Main Camera").transform().position());
    EXPECT_EQ(placed(), 0);
    EXPECT_EQ(field().playerGener, 0);
    EXPECT_EQ(label("Canvas/Stock/Count"), "x 0");
    EXPECT_EQ(plays("sounds/place.wav", mark), 0);
}

TEST_F(TapTest, WhileTheBallWaitsATapOnlyAimsIt) {
    const std::size_t mark = playMark();
    // The tap's press comes while the ball still waits and its release starts play, so a single
    // tap covers both sides of the change.
    tap(at("Main Camera").transform().position() + Vec3{0.5f, -2, 10});
    EXPECT_EQ(placed(), 0);
    EXPECT_EQ(field().playerGener, 10);
    EXPECT_EQ(plays("sounds/place.wav", mark), 0);
    EXPECT_FALSE(ball().isGameOver) << "the tap's release let the ball go";
    tap(at("Main Camera").transform().position());
    EXPECT_EQ(placed(), 1) << "once the ball plays, taps place boxes";
}

TEST_F(TapTest, AnEmptySoundListFailsThatTapOnly) {
    releaseBall();
    holdBallStill();
    // With no clips left, looking up the placing sound throws in the middle of onUpdate.
    BofangYinxiao::instance->yinxiao.clear();
    tap(at("Main Camera").transform().position());
    EXPECT_EQ(placed(), 0);
    // Neither the stock nor the box count has changed, so the sound lookup comes before both
    // steps, and a failure there leaves the field as it was.
    EXPECT_EQ(field().playerGener, 10);
    EXPECT_THAT(logLinesWith("IndexOutOfRangeError in BoxShengcheng.onUpdate"), ::testing::SizeIs(1));
    frames(5);
    EXPECT_FALSE(ball().isGameOver) << "the game goes on";
}

}  // namespace
}  // namespace boxdrop_test
