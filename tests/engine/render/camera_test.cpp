// The main camera: which camera it is, conversions between world and screen at two window sizes,
// and the hooks that scripted input and taps go through.

#include "tests/support/EngineTest.h"

#include "engine/core/Behaviour.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace tumblet::test {
namespace {

// Checks camera arithmetic by building a scene, in code or from JSON, and comparing results with
// pixel values worked out by hand. A table of cases drives one round-trip test from world to
// screen and back, and the tests after it reach the camera through Camera::main(), scripted input
// and collider taps. The expected numbers share one rule: pixels per world unit are the window
// height divided by twice the orthographic size, measured from the window centre, with y growing
// upwards.
struct ConversionCase {
    const char* name;
    Vec2 screen;
    Vec3 cameraPosition;
    float orthographicSize;
    float cameraTurnDegrees;
    Vec3 world;
    Vec2 expectedScreen;
};

// Used both by the table-driven TEST_P and by a plain TEST_F below. GetParam() has a value only in
// the former, so the plain test must not call it.
class CameraConversions : public EngineTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(CameraConversions, WorldToScreenAndBack) {
    const ConversionCase& c = GetParam();
    engine->setScreenSize(c.screen);
    GameObject& g = engine->createObject("Cam");
    g.transform().setPosition(c.cameraPosition);
    g.transform().setEulerAngles({0, 0, c.cameraTurnDegrees});
    Camera& cam = g.addComponent<Camera>();
    cam.setOrthographicSize(c.orthographicSize);

    // The z of the result is kept because the way back needs it as the depth. In the
    // LandscapeWindow case the world z of 2 seen from -10 gives 12, and the inverse turns 12 back
    // into 2.
    const Vec3 s = cam.worldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.expectedScreen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.expectedScreen.y, 1e-3f);
    EXPECT_NEAR(s.z, c.world.z - c.cameraPosition.z, 1e-4f) << "z is the distance in front of the camera";
    const Vec3 back = cam.screenToWorldPoint(s);
    EXPECT_NEAR(back.x, c.world.x, 1e-4f);
    EXPECT_NEAR(back.y, c.world.y, 1e-4f);
    EXPECT_NEAR(back.z, c.world.z, 1e-4f);
    // ASSERT rather than EXPECT, so the test stops here instead of calling a hook that was not
    // set. This test's camera has no tag and is the only one, so the engine's conversion has to
    // agree with it.
    ASSERT_TRUE(engine->worldToScreen) << "the drawing module sets the engine's conversion";
    const Vec2 viaEngine = engine->worldToScreen(c.world);
    EXPECT_NEAR(viaEngine.x, c.expectedScreen.x, 1e-3f);
    EXPECT_NEAR(viaEngine.y, c.expectedScreen.y, 1e-3f);
}

// PortraitPoint: 1920 / (2 * 9.6) = 100 pixels a unit, so (1, 2) lands at (540 + 100, 960 + 200).
// LandscapeWindow: 600 / 10 = 60, giving (460, 360); width plays no part in the scale.
// TurnedCamera: a camera turned 90 degrees sees world (1, 0) as (0, -1), so the point drops 60
// pixels below the centre to (400, 240).
INSTANTIATE_TEST_SUITE_P(
    Table, CameraConversions,
    ::testing::Values(ConversionCase{"CentreOfPortrait", {1080, 1920}, {0, 0, -10}, 9.6f, 0, {0, 0, 0}, {540, 960}},
                      ConversionCase{"PortraitPoint", {1080, 1920}, {0, 0, -10}, 9.6f, 0, {1, 2, 0}, {640, 1160}},
                      ConversionCase{"LowerLeftCorner", {1080, 1920}, {0, 0, -10}, 9.6f, 0, {-5.4f, -9.6f, 0}, {0, 0}},
                      ConversionCase{"HalfSizeWindow", {540, 960}, {0, 0, -10}, 9.6f, 0, {1, 2, 0}, {320, 580}},
                      ConversionCase{"HalfSizeWindowMovedCamera", {540, 960}, {3, -2, -10}, 9.6f, 0, {3, -2, 0}, {270, 480}},
                      ConversionCase{"LandscapeWindow", {800, 600}, {0, 0, -10}, 5, 0, {1, 1, 2}, {460, 360}},
                      ConversionCase{"TurnedCamera", {800, 600}, {0, 0, -10}, 5, 90, {1, 0, 0}, {400, 240}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraConversions, HalfSizeWindowIsHalfThePixels) {
    // The same world point at two window sizes: positions scale with the window, the centre stays.
    GameObject& g = engine->createObject("Cam");
    g.addComponent<Camera>().setOrthographicSize(9.6f);
    engine->setScreenSize({1080, 1920});
    // At 100 pixels a unit (2, -3) is (740, 660); in the smaller window the scale is 50 and it is
    // (370, 330).
    const Vec3 big = Camera::main()->worldToScreenPoint({2, -3, 0});
    engine->setScreenSize({540, 960});
    const Vec3 small = Camera::main()->worldToScreenPoint({2, -3, 0});
    EXPECT_FLOAT_EQ(small.x, big.x / 2);
    EXPECT_FLOAT_EQ(small.y, big.y / 2);
}

// The untagged camera is created first, so creation order alone would pick the wrong one.
// Disabling the component and deactivating its object both take a camera out of the choice, and
// with neither left the answer is null. No frame runs between the steps, so main() has to reflect
// each change at once.
TEST_F(EngineTest, MainCameraIsTheEnabledOneTaggedMainCameraElseTheFirst) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& first = engine->createObject("First").addComponent<Camera>();
    GameObject& tagged = engine->createObject("Tagged");
    tagged.setTag("MainCamera");
    Camera& main = tagged.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &main);
    main.setEnabled(false);
    EXPECT_EQ(Camera::main(), &first);
    first.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    main.setEnabled(true);
    EXPECT_EQ(Camera::main(), &main);
}

TEST_F(EngineTest, OrthographicSizeStaysPositive) {
    writeAsset("scenes/cam.json", R"({"objects": [{"name": "C", "components": [
        {"type": "Camera", "orthographicSize": -3, "backgroundColor": "#102030"}]}]})");
    engine->loadSceneNow("cam");
    Camera* c = Camera::main();
    ASSERT_NE(c, nullptr);
    // The size is a divisor in the pixel scale, so zero would break the conversion and a negative
    // value would flip it. Only the sign is checked, not which positive value replaces -3.
    EXPECT_GT(c->orthographicSize(), 0);
    // The three colour channels differ, so reading green from the wrong byte pair would fail: 0x20
    // is 32, about 0.125.
    EXPECT_NEAR(c->backgroundColor.g, 0x20 / 255.0f, 1e-4f);
}

TEST_F(EngineTest, ScriptedPointerAtAWorldPositionGoesThroughTheMainCamera) {
    writeAsset("scenes/s.json", R"({"settings": {"referenceResolution": [540, 960]},
        "objects": [{"name": "C", "tag": "MainCamera", "position": [1, 1, -10],
                     "components": [{"type": "Camera", "orthographicSize": 4.8}]}]})");
    engine->loadSceneNow("s");
    // The position is given in world units but read back below in screen pixels, so the result
    // depends on both the camera and the 540 x 960 resolution set by the scene.
    script->pointerWorld(1, PointerAction::Down, {2, 3, 0});
    frames(1);
    // 960 / (2 * 4.8) = 100 pixels a unit; (2, 3) is (1, 2) from the camera.
    EXPECT_EQ(engine->input().pointerPosition(), (Vec2{370, 680}));
}

/// Counts taps on its object.
class TapCounter : public Behaviour {
    TUMBLET_COMPONENT(TapCounter)
    int taps = 0;
    void onTap() override { ++taps; }
};
// The scene in the next test asks for this component by the string "TapCounter", so the two names
// must stay in step.
TUMBLET_REFLECT(TapCounter) { t.field("taps", &TapCounter::taps); }

TEST_F(EngineTest, TapsOnCollidersUseTheMainCamera) {
    // The camera is off-centre and zoomed, so a wrong conversion misses the box.
    writeAsset("scenes/tap.json", R"({"settings": {"referenceResolution": [540, 960]}, "objects": [
        {"name": "C", "tag": "MainCamera", "position": [10, 0, -10], "components": [{"type": "Camera", "orthographicSize": 2}]},
        {"name": "Box", "position": [11, 1, 0], "components": [
            {"type": "BoxCollider2D", "size": [0.5, 0.5]}, {"type": "SpriteRenderer", "sprite": "shape:box"},
            {"type": "TapCounter"}]}]})");
    engine->loadSceneNow("tap");
    ASSERT_NE(engine->module<RenderSystem>().mainCamera(), nullptr);
    // The box is 0.5 units wide, 120 pixels at this zoom, so the press has to land within 60
    // pixels of its centre at (510, 720).
    script->pointer(2, PointerAction::Down, Vec2{270 + 240, 480 + 240});  // (11, 1): 240 px a unit
    script->pointer(3, PointerAction::Up);
    script->pointer(5, PointerAction::Down, Vec2{270, 480});  // (10, 0): nothing there
    script->pointer(6, PointerAction::Up);
    // Runs past the last scripted event, on frame 6, so both presses have been released before the
    // count is read. A count of 1 shows that the first tap hit and the second missed.
    frames(7);
    EXPECT_EQ(engine->find("Box")->getComponent<TapCounter>()->taps, 1);
}

}  // namespace
}  // namespace tumblet::test
