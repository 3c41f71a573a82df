// Top-down movement: the stick's nine cases and dead zone, the direction it derives, its release,
// the facing keys, the mover's margin, a wall stopping the character, and the follower chain.

#include "tests/support/EngineTest.h"

#include "engine/audio/AudioSystem.h"

#include "engine/assets/Template.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/platformer/hero/PlayerWeibaManager.h"
#include "game/topdown/ChaoxiangJiantou.h"
#include "game/topdown/GensuiPlayerManager.h"
#include "game/topdown/MovePlayers.h"
#include "game/topdown/PlayerPmManager.h"
#include "game/topdown/StickKeys.h"
#include "game/topdown/VJHandler.h"

#include <set>
#include <string>

namespace {

using namespace tumblet;

/// A stick on a canvas at (400, 300) reference pixels from the centre, with its knob; a UI square
/// that the stick moves.
class StickTest : public test::EngineTest {
protected:
    // The base set-up comes first because it provides the engine and the asset folder. The scene
    // has to be written before it is loaded by name, and the stick can be looked up only after
    // that.
    void SetUp() override {
        EngineTest::SetUp();
        // The stick is anchored at (-560, -240) from the middle of the canvas, which is (400, 300)
        // on a 1920 x 1080 screen. Knob and mover are no raycast targets, so a finger on the knob
        // still reaches the stick beneath it.
        writeAsset("scenes/stick.json", R"({"settings": {"referenceResolution": [1920, 1080]}, "objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform", "sizeDelta": [1920, 1080]}],
             "children": [
                {"name": "Stick", "components": [
                    {"type": "RectTransform", "anchoredPosition": [-560, -240], "sizeDelta": [300, 300]},
                    {"type": "Image"},
                    {"type": "VJHandler", "jsContainer": "Canvas/Stick", "joystick": "Canvas/Stick/Knob"}],
                 "children": [{"name": "Knob", "components": [
                    {"type": "RectTransform", "sizeDelta": [120, 120]}, {"type": "Image", "raycastTarget": false}]}]},
                {"name": "Mover", "components": [
                    {"type": "RectTransform", "sizeDelta": [60, 60]}, {"type": "Image", "raycastTarget": false},
                    {"type": "MovePlayers", "jsMovement": "Canvas/Stick"}]}]}]})");
        engine->loadSceneNow("stick");
        frames(1);
        stick = at("Canvas/Stick").getComponent<VJHandler>();
    }
    /// The stick's centre on screen (the window has the reference size headless: 1920 x 1080).
    Vec2 centre() const { return {960 - 560, 540 - 240}; }
    // The position is relative to the stick, so zero means that the knob is centred.
    Vec3 knob() const { return at("Canvas/Stick/Knob").transform().localPosition(); }
    VJHandler* stick = nullptr;
};

// The knob stops at 100 pixels along one axis, or at 80 on both when it is pulled far into a
// corner: (150, 150) becomes (80, 80), but (-60, 150) becomes (-60, 100). The direction follows
// the knob and not the axes: in that second case x keeps its 0.5 while the direction still says
// -1. An offset of 30 counts as zero and one of 40 as a full step.
TEST_F(StickTest, EachDragCasePlacesTheKnobAndSetsItsAxes) {
    struct Case {
        const char* name;
        Vec2 offset;
        Vec3 knob;
        float x, y;  // from x = y = 0.5 before the drag (speed 0.1)
        Vec3 direction;
    } cases[] = {
        {"upper right", {150, 150}, {80, 80, 0}, 0.1f, 0.1f, {1, 1, 0}},
        {"upper left", {-150, 150}, {-80, 80, 0}, -0.1f, 0.1f, {-1, 1, 0}},
        {"lower right", {150, -150}, {80, -80, 0}, 0.1f, -0.1f, {1, -1, 0}},
        {"lower left", {-150, -150}, {-80, -80, 0}, -0.1f, -0.1f, {-1, -1, 0}},
        {"right, a little up", {150, 20}, {100, 20, 0}, 0.1f, 0.5f, {1, 0, 0}},
        {"up, a little left", {-60, 150}, {-60, 100, 0}, 0.5f, 0.1f, {-1, 1, 0}},
        {"down", {0, -150}, {0, -100, 0}, 0.5f, -0.1f, {0, -1, 0}},
        {"left, a little down", {-150, -90}, {-100, -90, 0}, -0.1f, 0.5f, {-1, -1, 0}},
        {"inside: the x rule comes first", {40, -40}, {40, -40, 0}, 0.1f, 0.5f, {1, -1, 0}},
        {"inside, below only", {10, -50}, {10, -50, 0}, 0.5f, -0.1f, {0, -1, 0}},
        {"the dead zone changes nothing", {30, -30}, {30, -30, 0}, 0.5f, 0.5f, {0, 0, 0}},
    };
    // The stick is not released between cases, so each starts from the knob and direction the
    // former one left. The last case therefore shows that the dead zone sets the direction back to
    // zero instead of keeping it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 0.5 is a value no drag here produces (they give 0.1 or -0.1), so an axis that still
        // reads 0.5 was left alone.
        stick->x = stick->y = 0.5f;
        stick->dragTo(centre() + c.offset);
        EXPECT_EQ(knob(), c.knob);
        EXPECT_FLOAT_EQ(stick->x, c.x);
        EXPECT_FLOAT_EQ(stick->y, c.y);
        EXPECT_EQ(stick->InputDirection, c.direction);
    }
}

TEST_F(StickTest, AFingerDragsTheKnobAndTheMoverUntilReleaseWhichRecentresIt) {
    const Vec2 c = centre();
    // The set-up has used frame 1, so the finger's events are scripted for frames 2, 3 and 4.
    script->pointer(2, PointerAction::Down, c + Vec2{150, 150});
    frames(1);
    EXPECT_EQ(stick->InputDirection, (Vec3{1, 1, 0}));
    // From the upper right to plain right: the vertical motion stops.
    script->pointer(3, PointerAction::Move, c + Vec2{150, 0});
    frames(1);
    EXPECT_EQ(stick->InputDirection, (Vec3{1, 0, 0}));
    // Taken before the frame of the release. The comparison further down thus also demands that
    // the release frame itself adds no movement.
    const Vec3 moved = at("Canvas/Mover").transform().position();
    script->pointer(4, PointerAction::Up, c + Vec2{150, 0});
    frames(2);
    EXPECT_EQ(stick->InputDirection, (Vec3{}));
    EXPECT_EQ(knob(), (Vec3{}));
    EXPECT_FLOAT_EQ(stick->x, 0.1f);  // the outputs keep their last values
    // y is still 0.1 from the first drag to the upper right, because the drag to plain right sets
    // x alone.
    EXPECT_FLOAT_EQ(stick->y, 0.1f);
    frames(2);
    EXPECT_EQ(at("Canvas/Mover").transform().position(), moved);  // the release stopped it
    // The mover starts in the middle of the screen, at x = 960.
    EXPECT_GT(moved.x, 960);
}

// The mover is kept 50 pixels inside the screen on each side, which gives x from 50 to 1870 and y
// from 50 to 1030.
TEST_F(StickTest, TheMoverNeverLeavesTheMarginAndItsZIsZero) {
    Transform& mover = at("Canvas/Mover").transform();
    // The z of 7 is there to be cleared: the expected position has z = 0.
    mover.setPosition({960, 540, 7});
    // No finger is down, so the direction written here stays in force for all 400 frames, long
    // enough to reach the corner.
    stick->InputDirection = {1, -1, 0};
    frames(400);
    EXPECT_EQ(mover.position(), (Vec3{1920 - 50, 50, 0}));
    stick->InputDirection = {-1, 1, 0};
    frames(400);
    EXPECT_EQ(mover.position(), (Vec3{50, 1080 - 50, 0}));
}

/// A top-down world without gravity: the character (tagged "Player") on a dynamic body, a wall at
/// x = 3, and followers.
class TopdownTest : public test::EngineTest {
protected:
    // The follower template is written before any test can call follower(). Its collider is a
    // trigger, so followers touch the character without pushing it. The chime object listens to
    // the chain on Hero and plays its own audio source.
    void SetUp() override {
        EngineTest::SetUp();
        writeAsset("templates/Follower.json", R"({"name": "Follower", "components": [
            {"type": "CircleCollider2D", "radius": 0.3, "isTrigger": true}, {"type": "GensuiPlayerManager"}]})");
        writeAsset("scenes/td.json", R"({"settings": {"physics": {"gravity": [0, 0]}}, "objects": [
            {"name": "Hero", "tag": "Player", "components": [
                {"type": "Rigidbody2D", "gravityScale": 0, "freezeRotation": true},
                {"type": "CircleCollider2D", "radius": 0.4},
                {"type": "PlayerPmManager", "rid": "Hero", "moveSpeed": 2, "sc": 1},
                {"type": "PlayerWeibaManager"}]},
            {"name": "Chime", "components": [{"type": "AudioSource", "clip": "tone:880:0.1"}, {"type": "GensuiYinxiao", "weiba": "Hero", "sound": "Chime"}]},
            {"name": "Wall", "position": [3, 0, 0], "components": [{"type": "BoxCollider2D", "size": [1, 10]}]}]})");
        engine->loadSceneNow("td");
        frames(1);
        hero = &at("Hero");
    }
    // The parameter hides the fixture's at() lookup inside this function.
    GameObject& follower(Vec3 at) { return engine->instantiate(Template::named("Follower"), at); }
    GensuiPlayerManager& g(GameObject& o) { return *o.getComponent<GensuiPlayerManager>(); }
    // Scripts the key for the coming frame, so it takes effect only once frames() is called.
    // Several calls in a row fall on the same frame.
    void hold(Key k, bool down) { script->key(engine->time().frameCount + 1, k, down); }
    GameObject* hero = nullptr;
};

// Facing is the sign of the scale's x and is separate from movement: the arrow key feeds the axis
// and moves the character without touching the scale.
TEST_F(TopdownTest, FacingTurnsOnAAndDOnlyAndTheWallStopsTheCharacter) {
    hold(Key::Left, true);  // the axis alone moves left without turning
    frames(10);
    // Ten frames of 0.02 s at 2 units a second make about 0.4 units, so the limit of 0.2 leaves
    // room for a slow start.
    EXPECT_LT(hero->transform().position().x, -0.2f);
    EXPECT_EQ(hero->transform().localScale().x, 1);
    hold(Key::Left, false);
    hold(Key::A, true);
    hold(Key::D, true);  // D in the same frame as A wins
    frames(1);
    EXPECT_EQ(hero->transform().localScale().x, 1);
    hold(Key::A, false);
    hold(Key::D, false);
    frames(1);
    // Left Alt turns the character to the left as well, without A being down.
    hold(Key::LeftAlt, true);
    frames(1);
    EXPECT_EQ(hero->transform().localScale().x, -1);
    hold(Key::LeftAlt, false);
    hold(Key::D, true);
    frames(200);  // 4 s at 2 units a second towards the wall at x = 3 (its face at 2.5)
    // The centre stops one radius short of the wall's face, at 2.5 - 0.4 = 2.1.
    EXPECT_NEAR(hero->transform().position().x, 2.5f - 0.4f, 0.05f);
    EXPECT_EQ(hero->transform().localScale().x, 1);
}

// The followers are made one after another with frames in between, so that each has joined before
// the next appears. The list keeps that order, and a follower's index in it decides its place in
// the chain.
TEST_F(TopdownTest, FollowersJoinOnceAndSettleInAChainThatTurnsWithTheCharacter) {
    GameObject& a = follower({0, 0, 0});
    frames(3);
    GameObject& b = follower({0, 0, 0});
    frames(3);
    GameObject& c = follower({0, 0, 0});
    frames(3);
    auto& list = hero->getComponent<PlayerWeibaManager>()->weibaList;
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list[0].get(), &a);
    EXPECT_EQ(list[2].get(), &c);
    // Followers glide to their places, so the chain gets 300 frames to settle before positions are
    // compared to within 0.01.
    frames(300);
    auto near = [](Vec3 p, float x, float y) { return std::abs(p.x - x) < 0.01f && std::abs(p.y - y) < 0.01f; };
    // The gaps are not equal. The first stands 1 behind the character, the second 1.3 behind the
    // first (1 + 1.3 = 2.3) and the third 2.3 behind the second (2.3 + 2.3 = 4.6). Each one after
    // the first is 0.1 higher.
    EXPECT_TRUE(near(a.transform().position(), -1, 0)) << a.transform().position().x;
    EXPECT_TRUE(near(b.transform().position(), -2.3f, 0.1f)) << b.transform().position().x;
    EXPECT_TRUE(near(c.transform().position(), -4.6f, 0.2f)) << c.transform().position().x;
    EXPECT_EQ(list.count(), 3);  // touched again while trailing: still listed once
    int chimes = 0;
    // The comparison adds 1 for each matching entry and 0 for the others.
    for (const auto& play : AudioSystem::playLog()) chimes += play.clip == "tone:880:0.1";
    EXPECT_EQ(chimes, 3) << "one sound per follower joining, none for touching one again";

    // Only the scale is flipped and the character stays at the origin, so the first follower has
    // to cross from -1 to 1.
    hero->transform().setLocalScale({-1, 1, 1});
    frames(300);
    EXPECT_TRUE(near(a.transform().position(), 1, 0));
    // Any other scale than +-sc: nobody moves.
    hero->transform().setLocalScale({0.5f, 1, 1});
    // The last follower is watched because it has the longest way to go when the chain moves.
    const Vec3 before = c.transform().position();
    frames(20);
    EXPECT_EQ(c.transform().position(), before);
}

// Places are counted over the live followers only, so a destroyed one leaves no gap and those
// behind it move up.
TEST_F(TopdownTest, AFollowerDestroyedMidChainIsSkipped) {
    GameObject& a = follower({0, 0, 0});
    frames(2);
    GameObject& b = follower({0, 0, 0});
    frames(2);
    GameObject& c = follower({0, 0, 0});
    frames(2);
    // The reference b must not be used after this.
    engine->destroy(b);
    frames(300);
    auto& ap = a.transform();
    EXPECT_NEAR(ap.position().x, -1, 0.01f);
    // c is now second among the live followers: 1.3 behind a, 0.1 above it.
    EXPECT_NEAR(c.transform().position().x, -2.3f, 0.01f);
    // This is the place b would have had. Had b still been counted, c would have settled at (-4.6,
    // 0.2).
    EXPECT_NEAR(c.transform().position().y, 0.1f, 0.01f);
    // Positions count from zero: a has 0 and c has 1.
    EXPECT_EQ(g(c).selectMyPos(Ref<GameObject>(hero)), 1);
}

TEST_F(TopdownTest, EveryFollowerDrawsAnIdNoLiveFollowerHolds) {
    // Two hundred ids out of ten thousand would repeat for most seeds if drawn blindly.
    std::vector<GameObject*> all;
    // The followers stand at y = 10 and one unit apart, wider than their diameter of 0.6, so they
    // touch neither the character nor one another. Blind draws would give about two repeats, since
    // 200 followers form 19900 pairs.
    for (int i = 0; i < 200; ++i) all.push_back(&follower({10.0f + i, 10, 0}));
    frames(1);
    std::set<int> ids;
    for (auto* f : all) ids.insert(g(*f).id);
    // The set drops repeats, so equal sizes mean that all ids differ.
    EXPECT_EQ(ids.size(), all.size());
}

// The first tenth comes off within the call itself, which is why the width is 0.9 before any
// further frame. The other nine follow during 45 frames of 0.02 s: 0.9 - 9 x 0.1 = 0.
TEST_F(TopdownTest, ShrinkTakesTenStepsOffTheWidth) {
    GameObject& a = follower({5, 5, 0});
    frames(1);
    g(a).suoxiao();
    EXPECT_NEAR(a.transform().localScale().x, 0.9f, 1e-5);
    frames(45, 0.02);  // 0.9 s
    EXPECT_NEAR(a.transform().localScale().x, 0.0f, 1e-5);
}

// The character has no reference to the stick in this scene. StickKeys turns the stick's direction
// into held keys, and the character reads those as it would a keyboard's.
TEST_F(TopdownTest, TheStickHoldsTheKeysThatMoveAndTurnTheCharacter) {
    writeAsset("scenes/tdstick.json", R"({"settings": {"physics": {"gravity": [0, 0]}, "referenceResolution": [1920, 1080]},
        "objects": [
        {"name": "Hero", "tag": "Player", "components": [
            {"type": "Rigidbody2D", "gravityScale": 0, "freezeRotation": true},
            {"type": "CircleCollider2D", "radius": 0.4},
            {"type": "PlayerPmManager", "rid": "Hero", "moveSpeed": 2, "sc": 1}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform", "sizeDelta": [1920, 1080]}],
         "children": [{"name": "Stick", "components": [
            {"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"},
            {"type": "VJHandler", "joystick": "Canvas/Stick/Knob"}, {"type": "StickKeys", "stick": "Canvas/Stick"}],
            "children": [{"name": "Knob", "components": [{"type": "RectTransform"}, {"type": "Image", "raycastTarget": false}]}]}]}]})");
    engine->loadSceneNow("tdstick");
    frames(1);
    // The fixture's hero belongs to the scene loaded in the set-up, so the character is looked up
    // again in this one.
    GameObject& h = at("Hero");
    const Vec2 centre{960, 540};
    script->pointer(engine->time().frameCount + 1, PointerAction::Down, centre + Vec2{-150, 0});
    frames(30);
    // 30 frames at 2 units a second make about 1.2 units.
    EXPECT_LT(h.transform().position().x, -0.5f);
    EXPECT_EQ(h.transform().localScale().x, -1);  // the held A turned it
    // The finger crosses from left to upper right without lifting, so the held keys have to change
    // to D and W within one frame.
    script->pointer(engine->time().frameCount + 1, PointerAction::Move, centre + Vec2{150, 150});
    frames(1);
    EXPECT_EQ(h.transform().localScale().x, 1);
    EXPECT_TRUE(engine->input().key(Key::W));
    script->pointer(engine->time().frameCount + 1, PointerAction::Up, centre + Vec2{150, 150});
    frames(1);
    // Lifting the finger must let the keys go too, or the character would walk on with nobody
    // touching the stick.
    EXPECT_FALSE(engine->input().key(Key::D));
    EXPECT_FALSE(engine->input().key(Key::W));
    EXPECT_EQ(at("Canvas/Stick/Knob").transform().localPosition(), (Vec3{}));
}

/// The shipped scene "topdown": the heading arrow and the marker kept on the arena floor.
class TopdownSceneTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->loadSceneNow("topdown");
        frames(2);
    }
    // The frame number does not change inside the loop, so all keys of a diagonal go down or up on
    // the same frame.
    void hold(std::initializer_list<Key> keys, bool down) {
        for (Key k : keys) script->key(engine->time().frameCount + 1, k, down);
    }
};

TEST_F(TopdownSceneTest, TheHeadingArrowPointsAwayFromTheBodyInEveryDirection) {
    GameObject& hero = at("Player");
    GameObject& arrow = at("Heading");
    struct Way {
        std::initializer_list<Key> keys;
        Vec2 dir;
    };
    // One over the square root of two, so that diagonal directions have length 1 like the straight
    // ones.
    const float d = 0.70710678f;
    const Way ways[] = {{{Key::Left}, {-1, 0}},
                        {{Key::Right}, {1, 0}},
                        {{Key::Up}, {0, 1}},
                        {{Key::Down}, {0, -1}},
                        {{Key::Left, Key::Up}, {-d, d}},
                        {{Key::Right, Key::Up}, {d, d}},
                        {{Key::Left, Key::Down}, {-d, -d}},
                        {{Key::Right, Key::Down}, {d, -d}}};
    for (const Way& w : ways) {
        SCOPED_TRACE(::testing::Message() << w.dir.x << "," << w.dir.y);
        hero.transform().setPosition({0, 0, 0});  // room to walk each way
        hold(w.keys, true);
        frames(6);
        hold(w.keys, false);
        frames(3);  // stopped: the arrow keeps the last heading
        // Both positions are read after the stop and only their difference is used, so it does not
        // matter how far the character walked.
        const Vec3 c = hero.transform().position();
        const Vec3 a = arrow.transform().position();
        // The arrow stands 0.42 from the body's centre in any direction. Heading to the upper
        // right gives 0.707 x 0.42, about 0.3 on each axis.
        EXPECT_NEAR(a.x - c.x, w.dir.x * 0.42f, 0.02f);
        EXPECT_NEAR(a.y - c.y, w.dir.y * 0.42f, 0.02f);
        // The triangle's tip (its +y) points the same way: away from the body.
        const Vec3 tip = arrow.transform().rotation() * Vec3{0, 1, 0};
        // Heading left, for example, takes a quarter turn counter-clockwise, which carries (0, 1)
        // to (-1, 0).
        EXPECT_NEAR(tip.x, w.dir.x, 0.02f);
        EXPECT_NEAR(tip.y, w.dir.y, 0.02f);
    }
}

TEST_F(TopdownSceneTest, TheMarkerStaysOnTheArenaFloor) {
    GameObject& marker = at("Canvas/Marker");
    const auto& floor = *at("Floor").getComponent<SpriteRenderer>();
    Camera& cam = *Camera::main();
    // The marker lives on the canvas in screen pixels and the floor in world units. The floor's
    // lower left and upper right corners, half its size from the centre, are converted through the
    // camera so the two can be compared.
    const Vec3 lo = cam.worldToScreenPoint(floor.transform().position() - Vec3{floor.size.x / 2, floor.size.y / 2, 0});
    const Vec3 hi = cam.worldToScreenPoint(floor.transform().position() + Vec3{floor.size.x / 2, floor.size.y / 2, 0});
    // The marker is thrown out past the lower left, past the upper right, and far out to the left
    // at a height of 300.
    for (const Vec3 far : {Vec3{-5000, -5000, 0}, Vec3{5000, 5000, 0}, Vec3{-5000, 300, 0}}) {
        marker.transform().setPosition(far);
        // One frame is enough to bring it back, whatever the distance.
        frames(1);
        const Vec3 p = marker.transform().position();
        EXPECT_GT(p.x, lo.x);
        EXPECT_LT(p.x, hi.x);
        EXPECT_GT(p.y, lo.y);
        EXPECT_LT(p.y, hi.y);
    }
}

}  // namespace
