// What the drawing module asks the backend to draw: sprites in sorting order, placed, sized,
// turned and mirrored by their transforms; world text rasterised once per change; the debug overlay.

#include "RecordingBackend.h"
#include "tests/support/EngineTest.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Debug.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"

#include <gmock/gmock.h>

namespace tumblet::test {
namespace {

// Runs real frames against a recording backend and checks the quads and lines it was handed. The
// fixture swaps that backend into the render module, and its helpers build a camera and box
// sprites whose positions come out in round pixel numbers. The backend clears its lists at the
// start of a frame, so a test sees only the last frame it ran. Tests therefore change something,
// run frames, then look.
class DrawTest : public EngineTest {
protected:
    // The base set-up goes first because the engine is used right after it. The raw pointer is
    // taken before the move, since the unique_ptr is empty afterwards.
    void SetUp() override {
        EngineTest::SetUp();
        auto b = std::make_unique<RecordingBackend>();
        backend = b.get();
        engine->module<RenderSystem>().setBackend(std::move(b));
        engine->setScreenSize({1080, 1920});
    }
    /// A camera at the origin, 100 pixels a world unit on a 1080 x 1920 screen.
    Camera& camera() {
        GameObject& g = engine->createObject("Cam");
        g.transform().setPosition({0, 0, -10});
        Camera& c = g.addComponent<Camera>();
        // 1920 / (2 * 9.6) = 100, which the expected pixels in the tests below rely on.
        c.setOrthographicSize(9.6f);
        return c;
    }
    // Gives back the renderer so that a test can go on changing it. Tests that check order pass a
    // different red for each sprite, as the recorded quads carry no object names.
    SpriteRenderer& sprite(const char* name, int order, Color color) {
        auto& r = engine->createObject(name).addComponent<SpriteRenderer>();
        r.sortingOrder = order;
        r.setColor(color);
        r.sprite = Sprite::named("shape:box");
        return r;
    }
    std::vector<float> drawnReds() const {
        std::vector<float> v;
        for (const auto& q : backend->quads) v.push_back(q.tint.r);
        return v;
    }
    // Not owning: the render module holds the backend, so this must not be used once a test has
    // set another one.
    RecordingBackend* backend = nullptr;
};

TEST_F(DrawTest, SpritesDrawBySortingOrderThenCreationOrder) {
    camera();
    SpriteRenderer& a = sprite("A", 1, {0.1f, 0, 0});
    sprite("B", 0, {0.2f, 0, 0});
    sprite("C", 0, {0.3f, 0, 0});
    // With order -5 this sprite would come first if disabled renderers were drawn, so a 0.9 at the
    // front would give it away.
    sprite("Off", -5, {0.9f, 0, 0}).setEnabled(false);
    frames(1);
    EXPECT_THAT(drawnReds(), ::testing::ElementsAre(0.2f, 0.3f, 0.1f));
    a.sortingOrder = -1;  // a plain field: the next frame sorts again
    frames(1);
    EXPECT_THAT(drawnReds(), ::testing::ElementsAre(0.1f, 0.2f, 0.3f));
    a.gameObject().setActive(false);
    frames(1);
    EXPECT_THAT(drawnReds(), ::testing::ElementsAre(0.2f, 0.3f));
}

TEST_F(DrawTest, ASpriteFollowsItsTransformAndTheCamera) {
    Camera& cam = camera();
    cam.backgroundColor = {0.25f, 0.5f, 0.75f, 1};
    // Moves the camera one unit left, so the sprite at (1, 2) is (2, 2) away from it and is drawn
    // 200 pixels right of and above the centre.
    cam.transform().setPosition({-1, 0, -10});
    SpriteRenderer& r = sprite("S", 0, Color::white());
    r.size = {1.5f, 1};
    r.flipX = true;
    Transform& t = r.transform();
    t.setPosition({1, 2, 0});
    t.setLocalScale({2, -1, 1});
    t.setEulerAngles({0, 0, 30});
    frames(1);
    ASSERT_EQ(backend->quads.size(), 1u);
    const DrawQuad& q = backend->quads[0];
    EXPECT_EQ(backend->background, cam.backgroundColor);
    EXPECT_NEAR(q.center.x, 540 + 200, 1e-3f);
    EXPECT_NEAR(q.center.y, 960 + 200, 1e-3f);
    // Size times scale times pixels a unit: 1.5 * 2 * 100 = 300 across and 1 * -1 * 100 = -100 up.
    // The sign stays in the size, while flipX travels as a flag of its own.
    EXPECT_NEAR(q.size.x, 300, 1e-3f);
    EXPECT_NEAR(q.size.y, -100, 1e-3f) << "a negative scale mirrors";
    EXPECT_NEAR(q.angleDegrees, 30, 1e-3f);
    EXPECT_TRUE(q.flipX);
    EXPECT_NE(q.texture, nullptr) << "shapes become textures on an SDL-like backend";
}

TEST_F(DrawTest, WorldTextIsRasterisedOncePerChangeAndColourIsATint) {
    camera();
    TextMesh& m = engine->createObject("T").addComponent<TextMesh>();
    m.setText("Score 12");
    frames(3);
    EXPECT_EQ(m.rasterCount(), 1);
    m.color = {1, 0, 0, 0.5f};
    // Setting equal text must not count as a change, so the raster count stays at 1 through this
    // call and the new colour.
    m.setText("Score 12");
    frames(2);
    EXPECT_EQ(m.rasterCount(), 1) << "the same text in another colour is the same picture";
    ASSERT_EQ(backend->quads.size(), 1u);
    EXPECT_EQ(backend->quads[0].tint, (Color{1, 0, 0, 0.5f}));
    m.setText("Score 13");
    frames(1);
    EXPECT_EQ(m.rasterCount(), 2);
    // A plain field with no setter to announce the change, so the next frame has to notice it.
    m.fontSize = 20;
    frames(1);
    EXPECT_EQ(m.rasterCount(), 3);
    // One texture for each rasterising: the first text, the new text and the new font size.
    EXPECT_EQ(backend->texturesCreated(), 3u);
}

TEST_F(DrawTest, HeadlessDrawsNothingAndMakesNoTextures) {
    // From here on the fixture's backend pointer is stale, so the checks ask the text mesh and the
    // render module instead.
    engine->module<RenderSystem>().setBackend(nullptr);  // back to the headless backend
    camera();
    sprite("S", 0, Color::white());
    TextMesh& m = engine->createObject("T").addComponent<TextMesh>();
    m.setText("hello");
    frames(2);
    EXPECT_EQ(m.rasterCount(), 0);
    EXPECT_FALSE(engine->module<RenderSystem>().backend().drawsPixels());
}

TEST_F(DrawTest, DebugLinesShowInTheOverlayForTheirDuration) {
    camera();
    Debug::drawRay({0, 0, 0}, {1, 0, 0}, Color::red());
    frames(1);
    EXPECT_TRUE(backend->lines.empty()) << "the overlay starts off";
    script->key(2, Key::F1, true);
    Debug::drawLine({0, 0, 0}, {0, 1, 0}, Color::green(), 0.5f);
    frames(1);  // frame 2: F1 turns the overlay on
    // Exactly one line: the red ray drawn while the overlay was off was not saved up for later.
    ASSERT_EQ(backend->lines.size(), 1u);
    // The line ends one unit above the origin, 100 pixels over the centre at (540, 960).
    EXPECT_EQ(backend->lines[0].b, (Vec2{540, 1060}));
    frames(10, 0.02);  // 0.2 s later the half-second line is still there
    EXPECT_EQ(backend->lines.size(), 1u);
    // Another 0.4 s brings the total to about 0.6 s, past the half second the line was given.
    frames(20, 0.02);
    EXPECT_TRUE(backend->lines.empty());
    Debug::drawRay({0, 0, 0}, {1, 0, 0});
    frames(1);
    EXPECT_EQ(backend->lines.size(), 1u);
    frames(1);
    EXPECT_TRUE(backend->lines.empty()) << "a line of duration 0 shows for one frame";
}

// The scene turns the overlay on through its settings, so no key press is needed. The four lines
// are the edges of the one box.
TEST_F(DrawTest, TheOverlayOutlinesColliders) {
    writeAsset("scenes/o.json", R"({"settings": {"referenceResolution": [1080, 1920], "debugOverlay": true}, "objects": [
        {"name": "C", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 9.6}]},
        {"name": "Box", "position": [1, 1, 0], "scale": [2, 1, 1], "components": [{"type": "BoxCollider2D", "size": [1, 1]}]}]})");
    engine->loadSceneNow("o");
    frames(1);
    ASSERT_EQ(backend->lines.size(), 4u);
    // Starts from values beyond any pixel position, then takes in both ends of every line, so the
    // result does not depend on the order or direction in which the edges are drawn.
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& l : backend->lines) {
        minX = std::min({minX, l.a.x, l.b.x});
        maxX = std::max({maxX, l.a.x, l.b.x});
    }
    EXPECT_NEAR(minX, 540, 0.5f);  // x from 0 to 2 world units: the collider follows the scale
    EXPECT_NEAR(maxX, 740, 0.5f);
}

}  // namespace
}  // namespace tumblet::test
