// The shared game tools: step-wise movement, child removal, the number roll-up and its locale
// format, the ray-cast helper (backwards casts, debug ray), impulses and signed gravity.

#include "tests/support/EngineTest.h"

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameTools.h"
#include "game/foundation/PlayerTools.h"
#include "game/foundation/ZhongliContorl.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace tumblet;

/// Keeps the device locale of the process and puts it back after a test.
class LocaleGuard {
public:
    // The old tag is saved in the initialiser, before the body replaces it. The locale belongs to
    // the whole process, so without the destructor later tests would format numbers in this test's
    // locale.
    explicit LocaleGuard(const char* tag) : m_saved(Application::localeTag()) { Application::setLocaleTag(tag); }
    ~LocaleGuard() { Application::setLocaleTag(m_saved); }

private:
    std::string m_saved;
};

/// Runs a function in its per-frame hook.
struct Probe : Behaviour {
    std::function<void()> f;
    void onUpdate() override {
        // The component exists before a test assigns f, and calling an empty std::function throws.
        if (f) f();
    }
};

class GameToolsTest : public test::EngineTest {
protected:
    // Sets the local position, which for these parentless objects is the world position too.
    GameObject& objectAt(Vec3 local, const char* name = "Mover") {
        GameObject& g = engine->createObject(name);
        g.transform().setLocalPosition(local);
        return g;
    }
    GameTools& tools = GameTools::instances();
};

// --- movement -------------------------------------------------------------------------------------

struct MoveCase {
    const char* name;
    float speed;
    Vec3 expected;  // from (0, 0, 5) towards (10, -20, 7)
};

class MoveTiggerTest : public GameToolsTest, public ::testing::WithParamInterface<MoveCase> {};

// The start z of 5 and the target z of 7 are both ignored: moveTigger writes 0 and moveTigger2
// writes its last argument. For speed 0.25, x is 10 x 0.25 = 2.5 and y is -20 x 0.25 = -5.
TEST_P(MoveTiggerTest, EveryVariantInterpolatesXAndYAndSetsItsOwnZ) {
    const MoveCase& c = GetParam();
    const Vec3 target{10, -20, 7};
    GameObject& toTransform = objectAt({0, 0, 5});
    GameObject& targetObject = objectAt(target, "Target");
    tools.moveTigger(toTransform, targetObject.transform(), c.speed);
    EXPECT_EQ(toTransform.transform().localPosition(), (Vec3{c.expected.x, c.expected.y, 0}));

    GameObject& toPoint = objectAt({0, 0, 5});
    // The false keeps the fraction as given; true would raise it first by an amount that depends
    // on the frame time.
    tools.moveTigger(toPoint, target, c.speed, false);
    EXPECT_EQ(toPoint.transform().localPosition(), (Vec3{c.expected.x, c.expected.y, 0}));

    GameObject& second = objectAt({0, 0, 5});
    tools.moveTigger2(second, target, c.speed, -3);
    EXPECT_EQ(second.transform().localPosition(), (Vec3{c.expected.x, c.expected.y, -3}));
}

// The fraction is clamped to 0..1, so 3 lands on the target without overshooting and -1 leaves x
// and y at the start.
INSTANTIATE_TEST_SUITE_P(Fractions, MoveTiggerTest,
                         ::testing::Values(MoveCase{"Zero", 0, {0, 0, 0}}, MoveCase{"Quarter", 0.25f, {2.5f, -5, 0}},
                                           MoveCase{"One", 1, {10, -20, 0}}, MoveCase{"Beyond", 3, {10, -20, 0}},
                                           MoveCase{"Negative", -1, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameToolsTest, MoveTowardsATransformUsesItsLocalPositionWhateverItsParent) {
    GameObject& parent = objectAt({100, 100, 0}, "Parent");
    GameObject& target = objectAt({4, 8, 0}, "Target");
    // Passing false keeps the local position (4, 8), which puts the target at (104, 108) in the
    // world. Half-way is then (2, 4) by local position, where the world position would give (52,
    // 54).
    target.transform().setParent(&parent.transform(), false);
    GameObject& mover = objectAt({0, 0, 0});
    tools.moveTigger(mover, target.transform(), 0.5f);
    EXPECT_EQ(mover.transform().localPosition(), (Vec3{2, 4, 0}));
}

TEST_F(GameToolsTest, SpeedUpAndSlowDownVariantsChangeTheFractionFirst) {
    // Called from a per-frame hook of a 0.1 s frame, so that the frame time is known.
    Probe& probe = engine->createObject("Probe").addComponent<Probe>();
    GameObject& grow = objectAt({0, 0, 0});
    GameObject& near = objectAt({0, 0, 0});
    GameObject& far = objectAt({0, 0, 0});
    GameObject& nan = objectAt({0, 0, 0});
    // The hook would run again on each further frame and move the objects on from where they are,
    // so the test runs exactly one frame.
    probe.f = [&] {
        tools.moveTigger(grow, Vec3{10, 0, 0}, 0.5f, true);        // 0.5 + (0.1 / 0.5) x 0.1 = 0.52
        tools.moveTigger(near, Vec3{10, 0, 0}, 0.4f, 1.0f, 2.0f);  // chazhi < cha: halved to 0.2
        tools.moveTigger(far, Vec3{10, 0, 0}, 0.5f, 3.0f, 2.0f);   // otherwise it grows like isyunsu
        // Any comparison with NaN is false, so this call takes the growing branch: 0.52 of 10 is
        // 5.2, not the 2.5 that halving would give.
        tools.moveTigger(nan, Vec3{10, 0, 0}, 0.5f, std::numeric_limits<float>::quiet_NaN(), 2.0f);
    };
    frames(1, 0.1);
    EXPECT_NEAR(grow.transform().localPosition().x, 5.2f, 1e-5);
    EXPECT_NEAR(near.transform().localPosition().x, 2.0f, 1e-5) << "20% of the way";
    EXPECT_NEAR(far.transform().localPosition().x, 5.2f, 1e-5);
    EXPECT_NEAR(nan.transform().localPosition().x, 5.2f, 1e-5) << "a NaN difference is not 'near'";
}

// --- children, random ---------------------------------------------------------------------------

TEST_F(GameToolsTest, ClearZijiRemovesEveryChildAndKeepsTheParent) {
    GameObject& parent = objectAt({0, 0, 0}, "Parent");
    for (int i = 0; i < 5; ++i) engine->createObject("Child", &parent.transform());
    // Placed under one of the children to show that destroying a child takes its own children
    // along.
    GameObject& grandChild = engine->createObject("GrandChild", &parent.transform().getChild(2));
    Ref<GameObject> grand(grandChild);
    tools.clearZiji(parent.transform());
    EXPECT_EQ(parent.transform().childCount(), 5) << "destruction waits for the end of the frame";
    frames(1);
    EXPECT_EQ(parent.transform().childCount(), 0);
    EXPECT_FALSE(grand);
    EXPECT_FALSE(parent.isDestroyed());
}

// With 2000 draws over twelve values, missing one by chance is practically impossible, so a set of
// twelve shows that each value can occur.
TEST_F(GameToolsTest, GetRandomsCoversZeroToElevenAndNeverTwelve) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int r = tools.getRandoms();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 12);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 12u);
}

// --- number roll-up and format --------------------------------------------------------------------

// The format itself, locale by locale: tests/engine/core/number_format_test.cpp.

TEST_F(GameToolsTest, RollUpEndsOnTheTargetRoundedDownInTheDeviceFormat) {
    // German grouping uses a point, so 12345 reads "12.345". The fraction .9 tells rounding down
    // from rounding to nearest, which would end on "12.346".
    LocaleGuard locale("de-DE");
    Text& label = engine->createObject("Label").addComponent<Text>();
    tools.tiaoZi(0, 12345.9f, label);
    frames(25, 0.02);  // half-way in time: the default ease is well past half-way in value
    const std::string halfway = label.text();
    // One or two digits before the point and three after it: the value has passed 999 but may not
    // yet be the final one, as the next check demands.
    EXPECT_THAT(halfway, ::testing::MatchesRegex("[0-9]{1,2}\\.[0-9]{3}"));
    EXPECT_NE(halfway, "12.345");
    // 51 frames in all make 1.02 s, just past the end of the roll-up.
    frames(26, 0.02);
    EXPECT_EQ(label.text(), "12.345");
}

TEST_F(GameToolsTest, RollUpWithAPrefixCountsDownAndStopsWithItsLabel) {
    LocaleGuard locale("en-US");
    Text& label = engine->createObject("Label").addComponent<Text>();
    tools.tiaoZi(2000, 0.5f, label, "Score: ");
    frames(1);
    frames(1, 0.25);
    const std::string quarter = label.text();
    // A leading "1," means the value has left 2,000 and is still at least 1,000, so it is on its
    // way down. The target 0.5 then rounds down to 0.
    EXPECT_THAT(quarter, ::testing::StartsWith("Score: 1,"));
    frames(60, 0.02);
    EXPECT_EQ(label.text(), "Score: 0");

    Text& gone = engine->createObject("Gone").addComponent<Text>();
    tools.tiaoZi(0, 100, gone);
    // The label goes while its roll-up is still running. The 60 frames (1.2 s) cover the time the
    // animation would have taken, so a late write to the label would show up in the log.
    engine->destroy(gone.gameObject());
    frames(60, 0.02);
    EXPECT_TRUE(logLinesWith("tiaoZi").empty());
    EXPECT_TRUE(logLinesWith("NullReference").empty()) << "the animation ends with its label";
}

// Rounding goes down, not towards zero: -0.5 becomes -1, where cutting off the fraction would give
// 0. The prefix stands before the minus sign.
TEST_F(GameToolsTest, RollTextFloorsFractionsAndNegatives) {
    LocaleGuard locale("en-US");
    EXPECT_EQ(GameTools::rollText(1999.99f, ""), "1,999");
    EXPECT_EQ(GameTools::rollText(-0.5f, "x"), "x-1");
}

// --- ray casts ------------------------------------------------------------------------------------

/// Records the debug lines the drawing module asks for.
class LineRecorder : public DrawBackend {
public:
    struct Line {
        Vec2 a, b;
        Color color;
    };
    bool drawsPixels() const override { return true; }
    std::shared_ptr<Texture> createTexture(SDL_Surface&) override { return nullptr; }
    std::shared_ptr<Texture> loadImage(const std::string&) override { return nullptr; }
    // Starts each frame with an empty record, so the list holds the lines of the latest frame
    // only.
    void beginFrame(Color) override { lines.clear(); }
    void drawQuad(const DrawQuad&) override {}
    void drawLine(Vec2 a, Vec2 b, Color c) override { lines.push_back({a, b, c}); }
    // The same size as the screen set in the fixture, on which the pixel values expected below
    // depend.
    Vec2 outputSize() const override { return {1080, 1920}; }
    std::vector<Line> lines;
};

class RaycastToolTest : public GameToolsTest {
protected:
    void SetUp() override {
        GameToolsTest::SetUp();
        auto rec = std::make_unique<LineRecorder>();
        // The plain pointer is taken before the move, because afterwards rec is empty and the
        // render module owns the recorder. It may be used only while that module keeps this
        // backend.
        recorder = rec.get();
        engine->module<RenderSystem>().setBackend(std::move(rec));
        engine->module<RenderSystem>().setDebugOverlay(true);
        engine->setScreenSize({1080, 1920});
        GameObject& cam = engine->createObject("Cam");
        cam.transform().setPosition({0, 0, -10});
        // The view is 2 x 9.6 = 19.2 units high, and 1920 / 19.2 gives the 100 pixels.
        cam.addComponent<Camera>().setOrthographicSize(9.6f);  // 100 pixels a unit, origin at (540, 960)
        // A box half a unit above the ray's origin (1, 2.1) and one a unit to the left.
        GameObject& above = engine->createObject("Above");
        // With a height of 0.4 the lower edge lies at 2.8 - 0.2 = 2.6, and the box spans x from
        // 0.5 to 1.5, across the upward ray at x = 1.
        above.transform().setPosition({1, 2.8f, 0});
        above.addComponent<BoxCollider2D>().setSize({1, 0.4f});
        above.setLayer(3);
        GameObject& left = engine->createObject("Left");
        // The right edge lies at -0.2 + 0.2 = 0, one unit from the ray's origin at x = 1, and the
        // box spans y from 1.9 to 2.3, across the ray's height of 2.1.
        left.transform().setPosition({-0.2f, 2.1f, 0});
        left.addComponent<BoxCollider2D>().setSize({0.4f, 0.4f});
        left.setLayer(4);
        origin = &engine->createObject("Feet");
        origin->transform().setPosition({0.5f, 2, 0});
    }
    /// The debug lines of the colour (collider outlines are drawn in other colours).
    std::vector<LineRecorder::Line> raysOf(Color c) const {
        std::vector<LineRecorder::Line> out;
        for (const auto& l : recorder->lines)
            if (l.color == c) out.push_back(l);
        return out;
    }
    LineRecorder* recorder = nullptr;
    GameObject* origin = nullptr;
    const Color hitColour{1, 0, 1, 1};
    const Color missColour{0, 1, 1, 1};
};

// Direction (0, -1) with length -1 runs up from 2.1 to 3.1 and meets the box at 2.6; length 1 runs
// down to 1.1 and meets nothing. On screen the origin is (540 + 100, 960 + 210) = (640, 1170). The
// ray is drawn at full length even on a hit: its end is 1270, not the 1220 of the hit point.
TEST_F(RaycastToolTest, ANegativeLengthCastsBackwardsAndDrawsTheRayThatWay) {
    const Vec2 offset{0.5f, 0.1f};  // origin (1, 2.1)
    EXPECT_TRUE(tools.RaycastHit2dTool(origin->transform(), offset, {0, -1}, -1, LayerMask::all(), hitColour, missColour));
    EXPECT_FALSE(tools.RaycastHit2dTool(origin->transform(), offset, {0, -1}, 1, LayerMask::all(), hitColour, missColour));
    // The casts come before the frame, and their lines reach the recorder when that frame is
    // drawn.
    frames(1);
    const auto hits = raysOf(hitColour);
    const auto misses = raysOf(missColour);
    ASSERT_EQ(hits.size(), 1u);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_NEAR(hits[0].a.x, 640, 0.01);
    EXPECT_NEAR(hits[0].a.y, 1170, 0.01);
    EXPECT_NEAR(hits[0].b.y, 1270, 0.01) << "drawn upwards, one unit";
    EXPECT_NEAR(misses[0].b.y, 1070, 0.01) << "drawn downwards, one unit";
}

TEST_F(RaycastToolTest, TheHitRecordAndTheLayerMask) {
    const RaycastHit2D up =
        tools.RaycastHit2d2Tool(origin->transform(), {0.5f, 0.1f}, {0, 1}, 2, LayerMask::all(), hitColour, missColour);
    ASSERT_TRUE(up);
    EXPECT_EQ(&up.collider->gameObject(), engine->find("Above"));
    // From 2.1 to the lower edge at 2.6. The normal points down, back towards the ray's origin.
    EXPECT_NEAR(up.distance, 0.5f, 1e-4);
    EXPECT_NEAR(up.point.y, 2.6f, 1e-4);
    EXPECT_NEAR(up.normal.y, -1, 1e-4);

    const RaycastHit2D leftHit =
        tools.RaycastHit2d2Tool(origin->transform(), {0.5f, 0.1f}, {-1, 0}, 2, LayerMask::only(4), hitColour, missColour);
    ASSERT_TRUE(leftHit);
    EXPECT_EQ(&leftHit.collider->gameObject(), engine->find("Left"));
    // The same ray with the other layer finds nothing: the box on layer 3 lies between 2.6 and
    // 3.0, above the ray's height of 2.1.
    EXPECT_FALSE(
        tools.RaycastHit2d2Tool(origin->transform(), {0.5f, 0.1f}, {-1, 0}, 2, LayerMask::only(3), hitColour, missColour))
        << "the box on layer 4 is not in the mask";
}

// --- impulses and gravity ---------------------------------------------------------------------------

TEST_F(GameToolsTest, ImpulsesChangeTheVelocityAtOnceByImpulseOverMass) {
    GameObject& g = engine->createObject("Body");
    Rigidbody2D& body = g.addComponent<Rigidbody2D>();
    body.setMass(2);
    // Gravity would add to the vertical velocity during the frame below and blur the exact values.
    body.setGravityScale(0);
    frames(1);
    PlayerTools::getInstance().ZengjiaXFoce(body, 6);
    // 6 / 2 = 3, read with no frame in between, so the change does not wait for a physics step.
    // The vertical impulse then gives -4 / 2 = -2 and must leave the horizontal velocity alone.
    EXPECT_NEAR(body.velocity().x, 3, 1e-5);
    PlayerTools::getInstance().ZengjiaYFoce(body, -4);
    EXPECT_NEAR(body.velocity().y, -2, 1e-5);
    EXPECT_NEAR(body.velocity().x, 3, 1e-5);
    EXPECT_EQ(&PlayerTools::getInstance(), PlayerTools::instance.get());
}

struct GravityCase {
    bool topB;
    float zhongli;
    float expected;
};

class GravitySignTest : public GameToolsTest, public ::testing::WithParamInterface<GravityCase> {};

// topB negates the given value and does not force it to be negative, so true with -2 gives 2. The
// direction text reads "up" in all four cases, whatever the flag and the sign.
TEST_P(GravitySignTest, FlippedMeansNegated) {
    Rigidbody2D& body = engine->createObject("Body").addComponent<Rigidbody2D>();
    ZhongliContorl::getInstance().genggaizhongli(GetParam().topB, body, GetParam().zhongli);
    EXPECT_EQ(body.gravityScale(), GetParam().expected);
    EXPECT_EQ(ZhongliContorl::getInstance().zhonglifangx, "up");
}

INSTANTIATE_TEST_SUITE_P(Signs, GravitySignTest,
                         ::testing::Values(GravityCase{true, 2, -2}, GravityCase{false, 2, 2}, GravityCase{true, -2, 2},
                                           GravityCase{false, -2, -2}));

}  // namespace
