// The window's input source: SDL events become engine input with the origin at the lower left.

#include "engine/input/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace tumblet::test {
namespace {

// Feeds hand-made SDL events to the input source and checks the engine input that comes out, with
// no window or event queue involved. The builders zero an event and fill in just the fields the
// tests use. The fixture's frame() passes a list of them to the source in order, polls it and
// begins a frame, and after that the test reads the state. Source and state last for the whole
// test, so a key or finger left down in one frame() call is still down in the next.
SDL_Event key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat;
    return e;
}
// With `which` left at 0 the event is an ordinary mouse's; SDL_TOUCH_MOUSEID marks the mouse
// events SDL makes up from touches. The position is in window points, y down from the top.
SDL_Event button(Uint32 type, int x, int y, Uint32 which = 0, Uint8 b = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    e.button.button = b;
    return e;
}
SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Unlike the mouse events, x and y are fractions of the window from 0 to 1, as SDL reports
// touches.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

class SdlInputTest : public ::testing::Test {
protected:
    /// Feeds events and starts a frame.
    void frame(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events) source.handle(e);
        // Each poll gets a new frame number, starting at 1. The events must be handled before it,
        // and the presses and releases are read after beginFrame.
        source.poll(state, ++n);
        state.beginFrame();
    }
    SdlInput source;
    InputState state;
    int n = 0;
};

TEST_F(SdlInputTest, KeysByPositionWithoutRepeats) {
    frame({key(SDL_KEYDOWN, SDL_SCANCODE_A), key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), key(SDL_KEYDOWN, SDL_SCANCODE_F1)});
    EXPECT_TRUE(state.keyDown(Key::A));
    EXPECT_TRUE(state.keyDown(Key::Space));
    EXPECT_TRUE(state.keyDown(Key::F1));
    frame({key(SDL_KEYDOWN, SDL_SCANCODE_A, true)});
    EXPECT_TRUE(state.key(Key::A));
    EXPECT_FALSE(state.keyDown(Key::A)) << "a held key's repeats are no new presses";
    frame({key(SDL_KEYUP, SDL_SCANCODE_A), key(SDL_KEYDOWN, SDL_SCANCODE_F12)});
    EXPECT_TRUE(state.keyUp(Key::A));
    EXPECT_EQ(state.axisRaw("Horizontal"), 0);
    EXPECT_EQ(SdlInput::keyFromScancode(SDL_SCANCODE_Z), Key::Z);
    EXPECT_EQ(SdlInput::keyFromScancode(SDL_SCANCODE_LALT), Key::LeftAlt);
    EXPECT_FALSE(SdlInput::keyFromScancode(SDL_SCANCODE_F12));
}

// `window` and `pixels` are the same window's size in points and in pixels; `sdlPoint` counts
// points from the top left, `expected` pixels from the lower left.
struct PointerCase {
    const char* name;
    Vec2 window, pixels;
    Vec2 sdlPoint;
    Vec2 expected;
};

class PointerPositions : public SdlInputTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerPositions, MouseYIsFlippedAndScaledToPixels) {
    const PointerCase& c = GetParam();
    source.setWindowSize(c.window, c.pixels);
    frame({button(SDL_MOUSEBUTTONDOWN, static_cast<int>(c.sdlPoint.x), static_cast<int>(c.sdlPoint.y))});
    EXPECT_TRUE(state.pointerDown());
    EXPECT_EQ(state.pointerPosition(), c.expected);
    EXPECT_EQ(state.pointerDownPosition(), c.expected);
}

// In HighDpi a point is 2 pixels, so (135, 240) becomes x = 135 * 2 = 270 and y = (960 - 240) * 2
// = 1440.
INSTANTIATE_TEST_SUITE_P(Table, PointerPositions,
                         ::testing::Values(PointerCase{"TopLeft", {540, 960}, {540, 960}, {0, 0}, {0, 960}},
                                           PointerCase{"BottomRight", {540, 960}, {540, 960}, {540, 960}, {540, 0}},
                                           PointerCase{"Middle", {540, 960}, {540, 960}, {135, 240}, {135, 720}},
                                           PointerCase{"HighDpi", {540, 960}, {1080, 1920}, {135, 240}, {270, 1440}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdlInputTest, TheFirstFingerIsThePointerAndMouseCopiesOfTouchesAreSkipped) {
    source.setWindowSize({500, 1000}, {500, 1000});
    frame({finger(SDL_FINGERDOWN, 7, 0.2f, 0.25f), button(SDL_MOUSEBUTTONDOWN, 100, 250, SDL_TOUCH_MOUSEID)});
    EXPECT_TRUE(state.pointerDown());
    EXPECT_EQ(state.pointerPosition(), (Vec2{100, 750}));
    frame({finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f)});
    EXPECT_EQ(state.pointerPosition(), (Vec2{100, 750})) << "a second finger does not move the pointer";
    // Finger 7 is still down, so lifting finger 8 must not release the pointer.
    frame({finger(SDL_FINGERUP, 8, 0.9f, 0.9f)});
    EXPECT_TRUE(state.pointerHeld());
    // Move and lift arrive in one frame: the release must be seen at the new place, not at the old
    // one.
    frame({finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), finger(SDL_FINGERUP, 7, 0.5f, 0.5f)});
    EXPECT_TRUE(state.pointerUp());
    EXPECT_EQ(state.pointerPosition(), (Vec2{250, 500}));
    frame({button(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT), motion(50, 100)});
    EXPECT_FALSE(state.pointerDown()) << "only the left button is the pointer";
    EXPECT_EQ(state.pointerPosition(), (Vec2{50, 900}));
}

}  // namespace
}  // namespace tumblet::test
