#pragma once
// Keys, pointers (the mouse and each finger) and the raw axes, as of this frame. The engine owns
// this state and applies it at step 2 of each frame; the sources that feed it (SDL events, a script)
// and the static Input facade that behaviours read live in engine/input.
//
// InputState keeps what is held now and what went down or up since the last frame. Sources (SDL
// events, a scripted list) feed it events between frames; the engine calls beginFrame at step 2 of
// the frame, which applies the queued events. A press and a release within one frame both count.
//
// Inside a physics step (between beginPhysicsStep and endPhysicsStep) a key reads as gone down or
// up when that happened since the previous step ended, not since the frame began: the first step
// after a press sees it, a later step of the same frame does not, and a frame that runs no step
// keeps it for the next frame's first step. So a press is acted on exactly once at any frame rate.
//
// Every pointer has an id: kMousePointer for the mouse, 0, 1, 2 ... for fingers. The primary
// pointer (what pointerHeld() and the Input facade's mouse button read) is the first one to go
// down while none is held, until it lifts; when none is held, mouse moves move it.

#include "engine/core/Math.h"

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tumblet {

// clang-format off
enum class Key : int {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Space, LeftShift, RightShift, LeftAlt, RightAlt, LeftControl, Up, Down, Left, Right,
    Escape, Return, Backspace, Tab, F1, F2, F3,
    Back,  ///< a phone's back key (SDL's AC Back)
    Count
};
// clang-format on

/// "A".."Z", "Space", "LeftShift", "LeftAlt", "RightAlt", "Up", "Down", "Left", "Right", ...
std::optional<Key> keyFromName(std::string_view name);
const char* keyName(Key key);

enum class PointerAction { Down, Up, Move };

/// The pointer id of the mouse; fingers are numbered from 0.
constexpr int kMousePointer = -1;

struct InputEvent {
    /// Hold: a hold of `key` taken (down) or given back (up) by something other than the keyboard.
    /// Background: the app went to the background (its window hidden, minimised or unfocused).
    enum class Kind { Key, Pointer, Hold, Background } kind = Kind::Key;
    Key key = Key::Space;
    bool down = false;  // key and hold events
    PointerAction pointer = PointerAction::Move;
    std::optional<Vec2> position;   // pointer events: screen pixels, origin lower left
    int pointerId = kMousePointer;  // pointer events: the mouse or a finger (0, 1, ...)
};

/// One pointer that is held now or was released this frame.
struct PointerState {
    int id = kMousePointer;
    bool held = false;
    bool down = false;      ///< went down this frame
    bool up = false;        ///< went up this frame
    Vec2 position;          ///< screen pixels, origin lower left
    Vec2 downPosition;      ///< where it last went down
    bool shielded = false;  ///< went down on a shielding UI element: never the primary pointer
};

/// What the player last used: keys, the mouse or a finger (None before any input).
enum class InputDevice { None, Keyboard, Mouse, Touch };

class InputState {
public:
    /// Queues an event; it takes effect at the next beginFrame.
    void push(const InputEvent& e) { m_queue.push_back(e); }
    /// The events queued for the next beginFrame (a recorder reads what a source pushed).
    const std::vector<InputEvent>& queued() const { return m_queue; }
    /// Starts a frame: forgets last frame's presses and releases, applies the queued events.
    void beginFrame();
    /// Forgets everything (scene loads keep input; tests use this).
    void reset();

    /// Step 5: a physics step begins / ends. Inside one, keyDown and keyUp (and the primary
    /// pointer's down and up) read what happened since the previous step ended.
    void beginPhysicsStep() { m_inStep = true; }
    void endPhysicsStep();

    /// Holds a key from something other than the keyboard (an on-screen key button), at once: the
    /// key reads as held while the keyboard or any such hold has it, and going from not held to
    /// held (and back) is a press (a release) like the keyboard's. Holds are counted.
    void holdKey(Key k);
    void releaseKey(Key k);
    /// Gives a hold back at the next beginFrame instead (for releases outside the UI step, such as
    /// a key button hidden between frames, so that the next frame's hooks see the release).
    void releaseKeyLater(Key k);

    bool key(Key k) const { return m_held[index(k)]; }
    bool keyDown(Key k) const { return (m_inStep ? m_stepDown : m_down)[index(k)]; }
    bool keyUp(Key k) const { return (m_inStep ? m_stepUp : m_up)[index(k)]; }

    // The primary pointer.
    bool pointerHeld() const { return m_pointerHeld; }
    bool pointerDown() const { return m_inStep ? m_stepPointerDown : m_pointerDown; }
    bool pointerUp() const { return m_inStep ? m_stepPointerUp : m_pointerUp; }
    /// Screen pixels, origin at the lower left.
    Vec2 pointerPosition() const { return m_pointerPos; }
    /// Where the pointer was when it last went down this frame (taps and UI presses use it).
    Vec2 pointerDownPosition() const { return m_pointerDownPos; }
    /// The id of the primary pointer (kMousePointer until a finger takes it).
    int primaryPointer() const { return m_primary; }

    /// Decides, for a pointer going down at a screen point, whether the press belongs to the UI
    /// alone (an on-screen pause button, a modal layer): such a pointer never becomes the primary
    /// pointer, so the raw pointer state that game code reads does not see it. The UI module
    /// installs it; empty: no pointer is shielded. Kept by reset().
    void setPointerShield(std::function<bool(Vec2)> shield) { m_shield = std::move(shield); }

    /// Whether the app went to the background since the last frame.
    bool wentToBackground() const { return m_background; }
    /// The device of the last key press or pointer press (a key button's hold is no key press).
    InputDevice lastDevice() const { return m_lastDevice; }

    /// Every pointer held now or released this frame, in the order they went down.
    const std::vector<PointerState>& pointers() const { return m_pointers; }
    /// The pointer of that id if it is held now or was released this frame, else nullptr.
    const PointerState* pointer(int id) const;

    /// "Horizontal" (A/D, Left/Right) or "Vertical" (S/W, Down/Up): -1, 0 or 1. Unknown names: 0.
    float axisRaw(std::string_view axis) const;

private:
    static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    void setHeld(std::size_t i, bool held);
    void applyPointer(const InputEvent& e);

    std::array<bool, kKeys> m_held{}, m_down{}, m_up{};
    std::array<bool, kKeys> m_stepDown{}, m_stepUp{};  // since the last physics step ended
    std::array<bool, kKeys> m_keyboard{};              // held by key events
    std::array<int, kKeys> m_holds{};                  // holdKey count
    bool m_inStep = false;
    bool m_pointerHeld = false, m_pointerDown = false, m_pointerUp = false;
    bool m_stepPointerDown = false, m_stepPointerUp = false;
    Vec2 m_pointerPos, m_pointerDownPos;
    int m_primary = kMousePointer;
    std::vector<PointerState> m_pointers;
    std::vector<InputEvent> m_queue;
    std::function<bool(Vec2)> m_shield;
    bool m_background = false;
    InputDevice m_lastDevice = InputDevice::None;
};

/// Something that feeds input events into the state at the start of each frame.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Called at step 2 of frame `frame` (frames count from 1), before InputState::beginFrame.
    virtual void poll(InputState& state, int frame) = 0;
};

}  // namespace tumblet
