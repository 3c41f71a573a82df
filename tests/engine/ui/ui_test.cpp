// The UI as scenes use it: canvas scale and rect layout, hit-testing with pointer capture, buttons
// bound from scene files, opacity groups, image fill and labels rasterised once per change.

#include "tests/engine/render/RecordingBackend.h"
#include "tests/support/EngineTest.h"

#include "engine/assets/Dump.h"
#include "engine/assets/Template.h"
#include "engine/core/Behaviour.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <gmock/gmock.h>

#include <cmath>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace tumblet::test {

/// Logs the pointer events it gets as "<object>:<event>".
class PointerProbe : public Behaviour, public PointerHandler {
    TUMBLET_COMPONENT(PointerProbe)
    static std::vector<std::string>& log() {
        // One list shared by all probes, so events from different objects land in the order they
        // were sent. It is created on the first call and outlives a single test, which is why
        // `SetUp` empties it.
        static std::vector<std::string> l;
        return l;
    }
    void onPointerDown(const PointerEventData&) override { log().push_back(name() + ":down"); }
    void onDrag(const PointerEventData& e) override {
        log().push_back(name() + ":drag");
        // Each drag overwrites the one before, so after several moves only the last step remains.
        lastDelta = e.delta;
    }
    void onPointerUp(const PointerEventData&) override { log().push_back(name() + ":up"); }
    void onPointerClick(const PointerEventData&) override { log().push_back(name() + ":click"); }
    // Distance moved by the pointer in the latest drag event: a move from (250, 500) to (650, 500)
    // gives (400, 0).
    Vec2 lastDelta;
};
// The empty body lists no fields or methods; the scenes below name this component by its type
// alone.
TUMBLET_REFLECT(PointerProbe) {}

/// A target for bindings: methods with and without an argument.
class ClickProbe : public Behaviour {
    TUMBLET_COMPONENT(ClickProbe)
    int score = 0;
    std::string said;
    int pings = 0;
    void setScore(int s) { score = s; }
    void say(std::string s) { said = std::move(s); }
    void ping() { ++pings; }
    // Throws on purpose, so that a list of bindings can be checked to go on after one of them
    // fails.
    void fail() { throw NullReferenceError("nothing here"); }
};
TUMBLET_REFLECT(ClickProbe) {
    t.field("score", &ClickProbe::score);
    // The strings given to `t.method` are what a scene file writes under "method". Renaming one
    // here breaks the bindings in the scenes below, and the error texts expected by `BadBindings`.
    t.method("setScore", &ClickProbe::setScore);
    t.method("say", &ClickProbe::say);
    t.method("ping", &ClickProbe::ping);
    t.method("fail", &ClickProbe::fail);
}

namespace {

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The log is static, so events left by an earlier test in the same process would otherwise
        // show up in this one.
        PointerProbe::log().clear();
    }
    RecordingBackend& recordDrawing() {
        auto b = std::make_unique<RecordingBackend>();
        // The reference is taken before the move because the render system owns the backend
        // afterwards. It stays usable only while that backend remains installed.
        RecordingBackend& ref = *b;
        engine->module<RenderSystem>().setBackend(std::move(b));
        return ref;
    }
    /// The screen rectangle of an element as drawn (its rect's corners through its transform).
    static Rect screenRect(GameObject& g) {
        // The rect is in the element's own units, so both corners go through the transform to pick
        // up position and scale. Two opposite corners are enough only while the element is not
        // rotated. At scale 0.5 a 200 x 100 rect comes back as 100 x 50 pixels.
        const Rect r = g.getComponent<RectTransform>()->rect();
        const Vec3 a = g.transform().transformPoint({r.x, r.y, 0});
        const Vec3 b = g.transform().transformPoint({r.x + r.width, r.y + r.height, 0});
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    /// Press at one screen point at `frame`, move to another, release there.
    void pressMoveRelease(int frame, Vec2 from, Vec2 to) {
        // This only schedules input; nothing happens until the caller runs frames. The three
        // events fall on consecutive frames, so a call with `frame` 2 needs the test to run at
        // least through frame 4.
        script->pointer(frame, PointerAction::Down, from);
        script->pointer(frame + 1, PointerAction::Move, to);
        script->pointer(frame + 2, PointerAction::Up, to);
    }
};

// --- layout ----------------------------------------------------------------------------------------

struct LayoutCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    Vec2 screen;
    // Pasted straight into the component's JSON object after its "type", so it is written as bare
    // members separated by commas, without braces.
    const char* rect;  // the element's RectTransform fields
    Rect expected;     // screen pixels
};

class Layout : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, RectTransformsPlaceElementsInScreenPixels) {
    const LayoutCase& c = GetParam();
    // The raw string stops inside the RectTransform component and the case's fields fill the gap
    // before the closing brackets. A malformed case would therefore fail as a scene load, not as a
    // wrong position.
    writeAsset("scenes/l.json", std::string(R"({"settings": {"referenceResolution": [1080, 1920]}, "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "E", "components": [{"type": "RectTransform", )") +
                                    c.rect + R"(}]}]}]})");
    engine->setHeadless(false);  // the window's size, not the scene's
    engine->setScreenSize(c.screen);
    engine->loadSceneNow("l");
    // Layout is run directly, so the rectangles are checked without stepping a frame.
    engine->module<UiSystem>().layout();
    const Rect r = screenRect(*engine->find("E"));
    EXPECT_NEAR(r.x, c.expected.x, 0.01f);
    EXPECT_NEAR(r.y, c.expected.y, 0.01f);
    EXPECT_NEAR(r.width, c.expected.width, 0.01f);
    EXPECT_NEAR(r.height, c.expected.height, 0.01f);
}

// Positions count from the lower left. In the half window the scale is 540 / 1080 = 0.5, so a 200
// x 100 element becomes 100 x 50; its centre moves by (100, -200) * 0.5 to (320, 380), giving a
// left edge of 270 and a bottom edge of 355. For the top bar, a width of 1080 - 80 = 1000 units is
// 500 pixels, and its top lies 70 * 0.5 = 35 pixels below 960, so its bottom is at 960 - 35 - 75 =
// 850.
INSTANTIATE_TEST_SUITE_P(
    Table, Layout,
    ::testing::Values(
        LayoutCase{"CentredAtReferenceSize", {1080, 1920}, R"("sizeDelta": [200, 100])", {440, 910, 200, 100}},
        LayoutCase{"CentredInHalfWindow",
                   {540, 960},
                   R"("sizeDelta": [200, 100], "anchoredPosition": [100, -200])",
                   {270 - 50 + 50, 480 - 25 - 100, 100, 50}},
        LayoutCase{
            "TopStretched",
            {540, 960},
            R"("anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -70], "sizeDelta": [-80, 150])",
            {20, 960 - 35 - 75, 500, 75}},
        LayoutCase{
            "LowerLeftCorner",
            {540, 960},
            R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [60, 40], "sizeDelta": [400, 100])",
            {30, 20, 200, 50}},
        LayoutCase{"FullScreenInAWiderWindow",
                   {1080, 1080},
                   R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])",
                   {0, 0, 1080, 1080}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, CanvasScaleFollowsWidthHeightOrBoth) {
    GameObject& g = engine->createObject("Canvas");
    Canvas& c = g.addComponent<Canvas>();
    c.referenceResolution = {1080, 1920};
    engine->setScreenSize({1080, 1080});  // a square window: width 1, height 0.5625
    // Halfway between the two, the scale is the geometric mean: sqrt(1 * 0.5625) = 0.75. A plain
    // average would give 0.78125 and fail the last row.
    const struct { float match, scale; } rows[] = {{0, 1}, {1, 0.5625f}, {0.5f, 0.75f}};
    for (const auto& row : rows) {
        c.matchWidthOrHeight = row.match;
        // The match value is a plain member, so its effect appears only once layout runs again.
        engine->module<UiSystem>().layout();
        EXPECT_NEAR(c.scaleFactor(), row.scale, 1e-5f) << row.match;
        // The scale has to reach the transform as well, since that is what elements below the
        // canvas inherit.
        EXPECT_NEAR(g.transform().lossyScale().x, row.scale, 1e-5f);
        EXPECT_EQ(g.transform().position(), (Vec3{540, 540, 0})) << "the canvas sits at the screen's centre";
    }
}

TEST_F(UiTest, MovingTheTransformFromCodeMovesTheAnchoredPosition) {
    writeAsset("scenes/m.json", R"({"settings": {"referenceResolution": [1080, 1920]}, "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Panel", "components": [{"type": "RectTransform", "anchoredPosition": [10, 20]}]}]}]})");
    engine->loadSceneNow("m");
    // One frame lets layout place the panel, so that the later write counts as a move from a known
    // position.
    frames(1);
    GameObject& p = *engine->find("Panel");
    // With the default centred anchors and pivot the anchor point is the parent's centre, so local
    // and anchored positions are the same numbers.
    EXPECT_EQ(p.transform().localPosition(), (Vec3{10, 20, 0}));
    // Only the transform is written here. The next frame has to notice the difference and carry it
    // into `anchoredPosition` instead of putting the panel back at (10, 20).
    p.transform().setLocalPosition({110, 20, 0});  // a slide-in animation writes local positions
    frames(1);
    auto* rt = p.getComponent<RectTransform>();
    EXPECT_EQ(rt->anchoredPosition, (Vec2{110, 20}));
    EXPECT_EQ(p.transform().localPosition(), (Vec3{110, 20, 0}));
    // Now the other direction: a change of the anchored position must win over the transform's
    // older value.
    rt->anchoredPosition = {0, 0};
    frames(1);
    EXPECT_EQ(p.transform().localPosition(), (Vec3{0, 0, 0}));
}

// An element that has never been active is laid out like any other, so a position that code gives
// it before its first activation (the start of a slide) is a move of its anchored position, not
// overwritten by its first layout.
TEST_F(UiTest, AMoveBeforeTheFirstActivationIsKept) {
    writeAsset("scenes/m.json", R"({"settings": {"referenceResolution": [1080, 1920]}, "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Panel", "active": false, "components": [{"type": "RectTransform", "anchoredPosition": [10, 20]}]},
          {"name": "Row", "active": false, "components": [{"type": "RectTransform", "anchoredPosition": [0, 300],
             "anchorMin": [0, 0], "anchorMax": [0, 0]}],
           "children": [{"name": "Inner", "active": false, "components": [{"type": "RectTransform", "anchoredPosition": [5, 5]}]}]}]}]})");
    engine->loadSceneNow("m");
    frames(1);
    // Looked up by path because these objects are switched off, and `find` does not return such
    // objects, as the button test further down shows for its panel.
    GameObject& panel = at("Canvas/Panel");
    GameObject& row = at("Canvas/Row");
    GameObject& inner = at("Canvas/Row/Inner");
    // The canvas reaches from -540 to 540 across, so -1100 is well off its left side, as at the
    // start of a slide-in.
    panel.transform().setLocalPosition({-1100, 20, 0});
    panel.setActive(true);
    // Inner is moved and switched on while its parent Row is still off, so it becomes active in
    // the tree only when Row does. This covers a child whose first activation comes through its
    // parent.
    inner.transform().setLocalPosition({-600, 5, 0});
    inner.setActive(true);
    row.setActive(true);
    // The first frame shows that the first active layout keeps the move, the second that the
    // position does not drift or snap back afterwards.
    for (int i = 0; i < 2; ++i) {
        frames(1);
        EXPECT_EQ(panel.transform().localPosition(), (Vec3{-1100, 20, 0})) << "frame " << i;
        EXPECT_EQ(panel.getComponent<RectTransform>()->anchoredPosition, (Vec2{-1100, 20}));
        EXPECT_EQ(inner.transform().localPosition(), (Vec3{-600, 5, 0})) << "frame " << i;
        EXPECT_EQ(inner.getComponent<RectTransform>()->anchoredPosition, (Vec2{-600, 5}));
        // Row is not moved by code, so it shows plain anchoring: the canvas's lower left is (-540,
        // -960) from its centre, and adding (0, 300) gives (-540, -660).
        EXPECT_EQ(row.transform().localPosition(), (Vec3{-540, -660, 0})) << "anchored at the lower left";
    }
}

// A copy of a UI template made under a parent and placed at once (a rhythm note at its lane's
// start) is where it was placed from its first layout on, however it was placed, and its local and
// anchored positions agree: under a canvas at the reference size and under one scaled by half.
struct CopyCase {
    const char* name;
    Vec2 screen;
    // Which value the test writes to place the copy: the local position, the world position or the
    // anchored position. The other two must then follow from it.
    enum { Local, World, Anchored } by;
};

class PlacedCopies : public UiTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(PlacedCopies, AgreeOnLocalAndAnchoredPosition) {
    // All cases aim at the same spot, so they share the same expected numbers whichever way the
    // copy was placed.
    const CopyCase& c = GetParam();
    // The parent sits off the canvas's centre and the copy is anchored at its lower left, so that
    // the anchor point is neither the parent's origin nor the canvas's centre.
    writeAsset("scenes/c.json", R"({"settings": {"referenceResolution": [1080, 1920]}, "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Field", "components": [{"type": "RectTransform", "anchoredPosition": [100, -50], "sizeDelta": [800, 1200]}]}]}]})");
    writeAsset("templates/PlacedCopyNote.json", R"({"name": "Note", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [7, 9], "sizeDelta": [60, 30]},
        {"type": "Image"}]})");
    engine->setHeadless(false);
    engine->setScreenSize(c.screen);
    engine->loadSceneNow("c");
    // The field must be laid out before the copy is made, because the world case sends a point
    // through the field's transform and would otherwise aim from an unplaced parent.
    frames(1);
    Transform& field = at("Canvas/Field").transform();
    const Vec3 local{-150, 380, 2};      // where the copy's pivot goes, in the field's units
    // The field is 800 x 1200 around its centre, so its lower left is (-400, -600). The expected
    // anchored position is then (-150 + 400, 380 + 600) = (250, 980).
    const Vec2 anchorPoint{-400, -600};  // the field's lower left in its own units
    // The template's own anchored position (7, 9) would put the copy at (-393, -591) in the field.
    // That is far from the target, so a layout that fell back to the template's value could not
    // pass.
    GameObject& copy = engine->instantiate(Template::named("PlacedCopyNote"), &field);
    auto* rt = copy.getComponent<RectTransform>();
    // The copy is placed before any frame has run since it was made, so no earlier layout of it
    // exists to compare against.
    switch (c.by) {
    case CopyCase::Local: copy.transform().setLocalPosition(local); break;
    case CopyCase::World: copy.transform().setPosition(field.transformPoint(local)); break;
    case CopyCase::Anchored: rt->anchoredPosition = {local.x - anchorPoint.x, local.y - anchorPoint.y}; break;
    }
    // Repeated frames catch a layout that adds the offset again each time or corrects the position
    // one frame late.
    for (int i = 0; i < 3; ++i) {
        frames(1);
        const Vec3 lp = copy.transform().localPosition();
        EXPECT_NEAR(lp.x, local.x, 1e-3f) << "frame " << i;
        EXPECT_NEAR(lp.y, local.y, 1e-3f) << "frame " << i;
        // An anchored position has no z, so that case leaves the transform's 0, while the other
        // two wrote 2 and must keep it.
        EXPECT_NEAR(lp.z, c.by == CopyCase::Anchored ? 0 : local.z, 1e-3f) << "the z stays the transform's own";
        EXPECT_NEAR(rt->anchoredPosition.x, local.x - anchorPoint.x, 1e-3f) << "frame " << i;
        EXPECT_NEAR(rt->anchoredPosition.y, local.y - anchorPoint.y, 1e-3f) << "frame " << i;
        // Checked in pixels too. At half scale the field's centre is (270 + 50, 480 - 25) = (320,
        // 455), and the local offset adds (-75, 190), so the copy belongs at (245, 645).
        const Vec3 world = field.transformPoint(local);
        EXPECT_NEAR(copy.transform().position().x, world.x, 1e-2f);
        EXPECT_NEAR(copy.transform().position().y, world.y, 1e-2f);
    }
    // Moved on from there by code, it moves by exactly that much.
    copy.transform().setLocalPosition({local.x, local.y - 100, 0});
    frames(1);
    EXPECT_NEAR(copy.transform().localPosition().y, local.y - 100, 1e-3f);
    // 980 - 100 = 880: the anchored value follows by the same amount, in canvas units even when
    // the canvas is scaled.
    EXPECT_NEAR(rt->anchoredPosition.y, local.y - 100 - anchorPoint.y, 1e-3f);
}

// Each way of placing runs at scale 1 and at 540 / 1080 = 0.5. At scale 1 pixels and canvas units
// are equal, so only the half-scale cases can reveal a mix-up of the two.
INSTANTIATE_TEST_SUITE_P(Table, PlacedCopies,
                         ::testing::Values(CopyCase{"LocalAtReferenceSize", {1080, 1920}, CopyCase::Local},
                                           CopyCase{"WorldAtReferenceSize", {1080, 1920}, CopyCase::World},
                                           CopyCase{"AnchoredAtReferenceSize", {1080, 1920}, CopyCase::Anchored},
                                           CopyCase{"LocalAtHalfScale", {540, 960}, CopyCase::Local},
                                           CopyCase{"WorldAtHalfScale", {540, 960}, CopyCase::World},
                                           CopyCase{"AnchoredAtHalfScale", {540, 960}, CopyCase::Anchored}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- hit-testing and capture ----------------------------------------------------------------------

constexpr const char* kTwoPanels = R"({"settings": {"referenceResolution": [1000, 1000]}, "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Below", "components": [
        {"type": "RectTransform", "anchoredPosition": [-100, 0], "sizeDelta": [400, 400]},
        {"type": "Image"}, {"type": "PointerProbe"}]},
      {"name": "Above", "components": [
        {"type": "RectTransform", "anchoredPosition": [100, 0], "sizeDelta": [400, 400]},
        {"type": "Image"}, {"type": "PointerProbe"}], "children": [
          {"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Text", "text": "x"}]}]},
      {"name": "Ghost", "components": [
        {"type": "RectTransform", "anchoredPosition": [300, 0], "sizeDelta": [300, 300]},
        {"type": "Image", "raycastTarget": false}, {"type": "PointerProbe"}]},
      {"name": "Faded", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [200, 100]},
        {"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": false}, {"type": "Image"}, {"type": "PointerProbe"}]}
    ]}]})";

// In pixels, Below covers x 200 to 600 and Above 400 to 800, both y 300 to 700. Above's Label
// covers x 550 to 650, y 475 to 525. Ghost covers x 650 to 950, y 350 to 650, and Faded x 400 to
// 600, y 850 to 950. Points in the tests are chosen from these ranges.
struct HitCase {
    const char* name;
    Vec2 point;            // screen pixels (the screen is 1000 x 1000, the centre is 500, 500)
    const char* expected;  // the object that takes the press, "" for none
};

class HitTesting : public UiTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTesting, ThePressGoesToTheTopmostElementThatTakesIt) {
    writeAsset("scenes/h.json", kTwoPanels);
    engine->loadSceneNow("h");
    // Asks for the target without sending any input, so nothing is captured and no probe is
    // called.
    GameObject* target = engine->module<UiSystem>().pressTargetAt(GetParam().point);
    // A null target is turned into an empty string, so that "no element" can be compared like any
    // other name.
    EXPECT_EQ(target ? target->name() : std::string(), GetParam().expected);
}

// (500, 500) lies in both panels and goes to the one listed later. (780, 500) lies in Above and
// Ghost, but Ghost's image takes no rays although it comes later. (500, 900) lies only in Faded,
// whose group lets the press through to nothing.
INSTANTIATE_TEST_SUITE_P(Table, HitTesting,
                         ::testing::Values(HitCase{"OnlyBelow", {250, 500}, "Below"},
                                           HitCase{"OverlapGoesToTheLaterSibling", {500, 500}, "Above"},
                                           HitCase{"ALabelPassesThePressToItsParent", {600, 500}, "Above"},
                                           HitCase{"NotARaycastTargetIsSeeThrough", {780, 500}, "Above"},
                                           HitCase{"AGroupThatDoesNotBlock", {500, 900}, ""}, HitCase{"Outside", {50, 50}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, DragAndReleaseGoToTheElementThatGotThePress) {
    writeAsset("scenes/h.json", kTwoPanels);
    engine->loadSceneNow("h");
    // (250, 500) is inside Below alone, while (650, 500) is outside it. Only capture can therefore
    // explain Below getting the drag and the release.
    pressMoveRelease(2, {250, 500}, {650, 500});  // from Below into Above
    frames(5);
    EXPECT_THAT(PointerProbe::log(), ElementsAre("Below:down", "Below:drag", "Below:up"))
        << "no click: the release was over another element";
    EXPECT_EQ(engine->find("Below")->getComponent<PointerProbe>()->lastDelta, (Vec2{400, 0}));
    PointerProbe::log().clear();
    // Five frames have already run, so this gesture starts at frame 6. It stays inside Above, and
    // a small movement between press and release must still count as a click.
    pressMoveRelease(6, {650, 500}, {660, 510});
    frames(4);
    EXPECT_THAT(PointerProbe::log(), ElementsAre("Above:down", "Above:drag", "Above:up", "Above:click"));
    // Capture must end with the release; otherwise the next press elsewhere would still be tied to
    // this element.
    EXPECT_EQ(engine->module<UiSystem>().captured(), nullptr);
}

TEST_F(UiTest, APressAndReleaseInOneFrameIsAClick) {
    writeAsset("scenes/h.json", kTwoPanels);
    engine->loadSceneNow("h");
    // Both events are queued for frame 2, press first. They must be handled one by one in that
    // order; looking only at the pointer's state at the end of the frame would miss the press
    // altogether.
    script->pointer(2, PointerAction::Down, Vec2{250, 500});
    script->pointer(2, PointerAction::Up, Vec2{250, 500});
    frames(3);
    EXPECT_THAT(PointerProbe::log(), ElementsAre("Below:down", "Below:up", "Below:click"));
}

TEST_F(UiTest, ACapturedElementThatIsDestroyedGetsNothingMore) {
    writeAsset("scenes/h.json", kTwoPanels);
    engine->loadSceneNow("h");
    script->pointer(2, PointerAction::Down, Vec2{250, 500});
    // Two frames reach the press at frame 2 and stop there, so Below is destroyed while it still
    // holds the pointer.
    frames(2);
    engine->destroy(*engine->find("Below"));
    // The move and the release come after the destruction. The log must end at "down": no drag, no
    // release and no click may reach the destroyed probe.
    script->pointer(4, PointerAction::Move, Vec2{300, 500});
    script->pointer(5, PointerAction::Up);
    frames(4);
    EXPECT_THAT(PointerProbe::log(), ElementsAre("Below:down"));
}

// --- buttons and bindings -------------------------------------------------------------------------

std::string buttonScene(const std::string& onClick, const std::string& extra = "") {
    // `onClick` is inserted as raw JSON and must be a complete array. Play is 300 x 100 around the
    // centre, so it covers x 350 to 650 and y 450 to 550. The nesting also matters: `BadBindings`
    // expects the Button to be component 2 of the first child of the first child of object 1.
    return R"({"settings": {"referenceResolution": [1000, 1000]}, "objects": [
        {"name": "Game", "components": [{"type": "ClickProbe"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Panel", "children": [
            {"name": "Play", "components": [
              {"type": "RectTransform", "sizeDelta": [300, 100]}, {"type": "Image"},
              {"type": "Button", "onClick": )" +
           onClick + "}" + extra + "]}]}]}]}";
}

TEST_F(UiTest, AButtonBoundInTheSceneFileCallsMethodsWithTheirArguments) {
    // The bindings run in list order. The failing one sits before `ping` to show that the list
    // goes on, and switching off the panel that contains the button comes last.
    writeAsset("scenes/b.json", buttonScene(R"([
        {"target": "Game", "component": "ClickProbe", "method": "setScore", "argument": 7},
        {"target": "Game", "component": "ClickProbe", "method": "say", "argument": "你好"},
        {"target": "Game", "component": "ClickProbe", "method": "fail"},
        {"target": "Game", "component": "ClickProbe", "method": "ping"},
        {"target": "Canvas/Panel", "component": "GameObject", "method": "setActive", "argument": false}])"));
    engine->loadSceneNow("b");
    // Fetched up front: once the click has switched the panel off, `find` no longer returns what
    // is inside it.
    auto* probe = engine->find("Game")->getComponent<ClickProbe>();
    auto* image = engine->find("Play")->getComponent<Image>();
    script->pointer(2, PointerAction::Down, Vec2{500, 500});
    // (510, 490) differs from the press point but is still inside Play, so this release makes a
    // click.
    script->pointer(4, PointerAction::Up, Vec2{510, 490});
    // Three frames end between the press at frame 2 and the release at frame 4, which is where the
    // held look can be observed.
    frames(3);
    EXPECT_EQ(probe->score, 0) << "a press alone is no click";
    EXPECT_EQ(image->stateTint(), (Color{0.78f, 0.78f, 0.78f, 1})) << "a held button looks pressed";
    frames(2);
    EXPECT_EQ(probe->score, 7);
    // A non-ASCII argument has to arrive unchanged from the scene file through the binding.
    EXPECT_EQ(probe->said, "你好");
    EXPECT_EQ(probe->pings, 1) << "a failing binding does not stop the next";
    // The exception is caught and logged once, with the component and method that threw, instead
    // of ending the frame.
    EXPECT_EQ(logLinesWith("NullReferenceError in ClickProbe.fail").size(), 1u);
    EXPECT_FALSE(engine->find("Panel")) << "the panel was switched off";

    const auto dump = SceneDump::dump(*engine);
    // Without this flag the test would pass silently if the dump left out the button, since the
    // checks inside the loops would never run.
    bool found = false;
    for (const auto& o : dump["objects"])
        if (o["path"] == "Canvas/Panel/Play")
            for (const auto& c : o["components"])
                if (c["type"] == "Button") {
                    // A binding is dumped in the form the scene file uses, with its target as a
                    // path and its argument as a value. The button is still in the dump although
                    // its panel is off by now.
                    EXPECT_EQ(c["fields"]["onClick"][0]["target"], "Game");
                    EXPECT_EQ(c["fields"]["onClick"][0]["argument"], 7);
                    found = true;
                }
    EXPECT_TRUE(found);
}

TEST_F(UiTest, ANonInteractableButtonDoesNotClickAndLooksDisabled) {
    writeAsset("scenes/b.json", buttonScene(R"([{"target": "Game", "component": "ClickProbe", "method": "ping"}])"));
    engine->loadSceneNow("b");
    auto* button = engine->find("Play")->getComponent<Button>();
    // Switched off from code after loading, so both the look and the click handling must read the
    // current value.
    button->interactable = false;
    script->pointer(2, PointerAction::Down, Vec2{500, 500});
    script->pointer(3, PointerAction::Up, Vec2{500, 500});
    frames(4);
    EXPECT_EQ(engine->find("Game")->getComponent<ClickProbe>()->pings, 0);
    // Compared with the button's own colour rather than a literal, so a different default does not
    // break the test.
    EXPECT_EQ(engine->find("Play")->getComponent<Image>()->stateTint(), button->disabledColor);
}

struct BadBinding {
    const char* name;
    const char* onClick;
    // Only the end of the message; the file and place before it are the same for the whole table
    // and are checked separately.
    const char* expected;
};

class BadBindings : public UiTest, public ::testing::WithParamInterface<BadBinding> {};

TEST_P(BadBindings, FailTheLoadNamingFileAndPlace) {
    writeAsset("scenes/bad.json", buttonScene(GetParam().onClick));
    // Written with try and catch because the message itself is checked. `FAIL` returns from the
    // test if the load succeeds, and an exception of another type fails it by escaping.
    try {
        engine->loadSceneNow("bad");
        FAIL() << "the scene loaded";
    } catch (const LoadError& e) {
        // The path leads to object 1 (Canvas), its child Panel, that one's child Play, then
        // component 2, the Button after RectTransform and Image. "item 0" is the single binding in
        // the list. Reordering `buttonScene` changes this text.
        EXPECT_THAT(e.what(),
                    HasSubstr("assets/scenes/bad.json: /objects/1/children/0/children/0/components/2/onClick: item 0: "));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().expected));
    }
}

// Bindings are resolved while loading, so these mistakes surface without a click. An unknown class
// and a known class that the target lacks are separate cases: Canvas exists and so does
// ClickProbe, but they are not on the same object.
INSTANTIATE_TEST_SUITE_P(
    Table, BadBindings,
    ::testing::Values(
        BadBinding{"UnknownMethod", R"([{"target": "Game", "component": "ClickProbe", "method": "nope"}])",
                   "ClickProbe has no method \"nope\""},
        BadBinding{"UnknownClass", R"([{"target": "Game", "component": "Nope", "method": "ping"}])", "unknown class \"Nope\""},
        BadBinding{"ComponentNotOnTarget", R"([{"target": "Canvas", "component": "ClickProbe", "method": "ping"}])",
                   "has no ClickProbe"},
        BadBinding{"NoSuchObject", R"([{"target": "Gone", "component": "ClickProbe", "method": "ping"}])",
                   "no object at path \"Gone\""},
        BadBinding{"ArgumentOfTheWrongKind",
                   R"([{"target": "Game", "component": "ClickProbe", "method": "setScore", "argument": "seven"}])",
                   "expected an integer"},
        BadBinding{"ArgumentForAMethodWithout",
                   R"([{"target": "Game", "component": "ClickProbe", "method": "ping", "argument": 1}])", "takes no argument"},
        BadBinding{"MissingMethod", R"([{"target": "Game", "component": "ClickProbe"}])", "needs \"method\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, PressAndReleaseBindByNameFromTheSceneFile) {
    writeAsset("scenes/p.json", R"({"settings": {"referenceResolution": [1000, 1000]}, "objects": [
        {"name": "Game", "components": [{"type": "ClickProbe"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Pad", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"},
            {"type": "PointerBindings",
             "onPress": [{"target": "Game", "component": "ClickProbe", "method": "setScore", "argument": 1}],
             "onRelease": [{"target": "Game", "component": "ClickProbe", "method": "setScore", "argument": 2}]}]}]}]})");
    engine->loadSceneNow("p");
    auto* probe = engine->find("Game")->getComponent<ClickProbe>();
    script->pointer(2, PointerAction::Down, Vec2{500, 500});
    // The pad covers 400 to 600 both ways, so (900, 900) is clearly outside it.
    script->pointer(3, PointerAction::Up, Vec2{900, 900});  // released away: still the pad's release
    // Two frames stop right after the press, so the score of 1 can be seen before the release
    // replaces it with 2.
    frames(2);
    EXPECT_EQ(probe->score, 1);
    frames(1);
    EXPECT_EQ(probe->score, 2);
}

// --- drawing: opacity, fill, labels --------------------------------------------------------------

TEST_F(UiTest, OpacityGroupsMultiplyDownTheTree) {
    // Installed before the first frame so that its draw calls are recorded.
    RecordingBackend& backend = recordDrawing();
    writeAsset("scenes/g.json", R"({"settings": {"referenceResolution": [1000, 1000]}, "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Outer", "components": [{"type": "CanvasGroup", "alpha": 0.5}, {"type": "Image", "color": [1, 0, 0, 0.8]}],
           "children": [{"name": "Inner", "components": [{"type": "CanvasGroup", "alpha": 0.4}, {"type": "Image", "color": [0, 1, 0]}],
             "children": [{"name": "Deep", "components": [{"type": "Image", "color": [0, 0, 1, 0.5]}]}]}]},
          {"name": "Outside", "components": [{"type": "Image", "color": [1, 1, 1]}]}]}]})");
    engine->loadSceneNow("g");
    frames(1);
    std::vector<float> alphas;
    // The quads come in drawing order, parents before children and siblings as listed: Outer,
    // Inner, Deep, Outside.
    for (const DrawQuad& q : backend.quads) alphas.push_back(q.tint.a);
    ASSERT_EQ(alphas.size(), 4u);
    // A group also fades the image on its own object: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(alphas[0], 0.8f * 0.5f);
    // Inner's colour gives no alpha and counts as 1, so only the groups remain: 0.5 * 0.4 = 0.2.
    EXPECT_FLOAT_EQ(alphas[1], 0.5f * 0.4f);
    // Deep has no group itself but takes both above it: 0.5 * 0.5 * 0.4 = 0.1.
    EXPECT_FLOAT_EQ(alphas[2], 0.5f * 0.5f * 0.4f);
    EXPECT_FLOAT_EQ(alphas[3], 1.0f) << "a sibling of the group keeps its opacity";

    auto* outer = engine->find("Outer")->getComponent<CanvasGroup>();
    // Values outside 0 to 1 are clamped when set, so 1.5 reads back as 1 and -2 as 0. The second
    // call leaves the group at 0 for the frame below.
    outer->setAlpha(1.5f);
    EXPECT_EQ(outer->alpha(), 1.0f);
    outer->setAlpha(-2);
    EXPECT_EQ(outer->alpha(), 0.0f);
    frames(1);
    // The recorded quads are those of the latest frame. Outer, Inner and Deep all multiply to 0,
    // which leaves only Outside.
    EXPECT_EQ(backend.quads.size(), 1u) << "fully transparent graphics are not drawn";
}

TEST_F(UiTest, FillAmountIsClampedAndDrawsTheLeftPart) {
    // NaN has its own row because each comparison with it is false, so a simple clamp can let it
    // through; it must end up as 0.
    const struct { float set, expected; } rows[] = {{-0.5f, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {1.7f, 1}, {std::nanf(""), 0}};
    // This image has no canvas above it; clamping belongs to the setter and needs no layout or
    // drawing.
    Image& img = engine->createObject("I").addComponent<Image>();
    for (const auto& row : rows) {
        img.setFillAmount(row.set);
        EXPECT_EQ(img.fillAmount(), row.expected) << row.set;
    }

    RecordingBackend& backend = recordDrawing();
    writeAsset("scenes/f.json", R"({"settings": {"referenceResolution": [1000, 1000]}, "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [400, 20]},
            {"type": "Image", "sprite": "shape:box", "fillAmount": 2}]}]}]})");
    engine->loadSceneNow("f");
    Image* bar = engine->find("Bar")->getComponent<Image>();
    EXPECT_EQ(bar->fillAmount(), 1.0f) << "clamped from the scene file too";
    bar->setFillAmount(0.25f);
    frames(1);
    ASSERT_EQ(backend.quads.size(), 1u);
    const DrawQuad& q = backend.quads[0];
    // A quarter of the 400 wide bar: 400 * 0.25 = 100.
    EXPECT_FLOAT_EQ(q.size.x, 100);
    // The bar is centred at 500, so its left edge is 500 - 200 = 300. The filled quad must start
    // there, which puts its centre at 350 and not at the bar's own centre.
    EXPECT_FLOAT_EQ(q.center.x - q.size.x / 2, 300) << "the left edge stays";
    EXPECT_FLOAT_EQ(q.uv.u1, 0.25f) << "the picture is cut, not squeezed";
}

TEST_F(UiTest, AStretchedRoundBoxKeepsSquareCorners) {
    RecordingBackend& backend = recordDrawing();
    writeAsset("scenes/r.json", R"({"settings": {"referenceResolution": [1000, 1000]}, "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Wide", "components": [{"type": "RectTransform", "sizeDelta": [400, 100]},
            {"type": "Image", "sprite": "shape:roundbox"}]}]}]})");
    engine->loadSceneNow("r");
    frames(1);
    // The picture is drawn as a 3 x 3 grid of quads, so the corners can keep their size while the
    // middle stretches.
    ASSERT_EQ(backend.quads.size(), 9u);
    float width = 0;
    // The first three quads form one row. Their widths must add up to the whole 400, without gaps
    // or overlap: 25 + 350 + 25.
    for (int col = 0; col < 3; ++col) width += backend.quads[col].size.x;
    EXPECT_FLOAT_EQ(width, 400);
    EXPECT_FLOAT_EQ(backend.quads[0].size.x, 25);
    // Equal width and height are what keeps the corner square, although the element is four times
    // as wide as it is tall.
    EXPECT_FLOAT_EQ(backend.quads[0].size.y, 25);
    // The last quad is the right column's: the element's right edge is 500 + 200 = 700, and half
    // of the 25 wide corner lies to its left.
    EXPECT_FLOAT_EQ(backend.quads[8].center.x, 700 - 12.5f);
    EXPECT_FLOAT_EQ(backend.quads[8].uv.u1, 1);
    EXPECT_FLOAT_EQ(backend.quads[8].uv.v0, 0) << "the top row shows the top of the picture";
}

TEST_F(UiTest, LabelsAreRasterisedOncePerChange) {
    RecordingBackend& backend = recordDrawing();
    writeAsset("scenes/t.json", R"({"settings": {"referenceResolution": [1080, 1920]}, "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Score", "components": [{"type": "RectTransform", "sizeDelta": [600, 100]},
            {"type": "Text", "text": "分数 0", "fontSize": 40, "alignment": "MiddleCenter"}]}]}]})");
    // The last step resizes the window, so the canvas has to follow the window's size from the
    // start.
    engine->setHeadless(false);
    engine->setScreenSize({1080, 1920});
    engine->loadSceneNow("t");
    Text* label = engine->find("Score")->getComponent<Text>();
    const struct {
        const char* change;
        std::function<void()> apply;
        // The total so far, not the number for this step. The steps build on each other, so
        // inserting or moving one changes the counts after it.
        int rasters;
    } steps[] = {
        {"first frames", [] {}, 1},
        {"same text again", [&] { label->setText("分数 0"); }, 1},
        {"colour and opacity",
         [&] {
             // Colour and opacity are applied as a tint when drawing, so the same texture serves.
             // This colour stays set for the rest of the test and is checked at the end.
             label->setColor({1, 0, 0, 0.3f});
         },
         1},
        {"a panel scale animation",
         [&] {
             // A transform scale stretches the finished texture. Rasterising for it would mean a
             // new texture on each frame of an animation.
             engine->find("Score")->transform().setLocalScale({0.5f, 0.5f, 1});
         },
         1},
        {"new text", [&] { label->setText("分数 1"); }, 2},
        {"font size", [&] { label->setFontSize(60); }, 3},
        {"alignment", [&] { label->alignment = TextAnchor::UpperLeft; }, 4},
        {"window size",
         [&] {
             // Half the window halves the canvas scale, so the text covers fewer pixels and is
             // rasterised again to match them.
             engine->setScreenSize({540, 960});
         },
         5},
    };
    for (const auto& s : steps) {
        s.apply();
        // Three frames for each step, so a label rasterised again on each frame would overshoot
        // the count.
        frames(3);
        EXPECT_EQ(label->rasterCount(), s.rasters) << s.change;
    }
    // One texture for each rasterisation, and none for the steps that left the count alone.
    EXPECT_EQ(backend.texturesCreated(), 5u);
    // The whole label is a single quad, however many characters it has.
    ASSERT_EQ(backend.quads.size(), 1u);
    EXPECT_FLOAT_EQ(backend.quads[0].tint.a, 0.3f);
}

}  // namespace
}  // namespace tumblet::test
