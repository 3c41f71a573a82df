#pragma once
// Keys, the primary pointer (mouse or touch) and the raw axes, as of this frame.
//
// InputState keeps what is held now and what went down or up since the last frame. Sources (SDL
// events, a scripted list) feed it events between frames; the engine calls beginFrame at step 2 of
// the frame, which applies the queued events. A press and a release within one frame both count.

#include "engine/core/Math.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tumblet {

enum class Key : int {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Space, LeftShift, RightShift, LeftAlt, RightAlt, LeftControl, Up, Down, Left, Right,
    Escape, Return, Backspace, Tab, F1, F2, F3,
    Count
};

/// "A".."Z", "Space", "LeftShift", "LeftAlt", "RightAlt", "Up", "Down", "Left", "Right", ...
std::optional<Key> keyFromName(std::string_view name);
const char* keyName(Key key);

enum class PointerAction { Down, Up, Move };

struct InputEvent {
    enum class Kind { Key, Pointer } kind = Kind::Key;
    Key key = Key::Space;
    bool down = false;               // key events
    PointerAction pointer = PointerAction::Move;
    std::optional<Vec2> position;    // pointer events: screen pixels, origin lower left
};

class InputState {
public:
    /// Queues an event; it takes effect at the next beginFrame.
    void push(const InputEvent& e) { m_queue.push_back(e); }
    /// Starts a frame: forgets last frame's presses and releases, applies the queued events.
    void beginFrame();
    /// Forgets everything (scene loads keep input; tests use this).
    void reset();

    bool key(Key k) const { return m_held[index(k)]; }
    bool keyDown(Key k) const { return m_down[index(k)]; }
    bool keyUp(Key k) const { return m_up[index(k)]; }

    bool pointerHeld() const { return m_pointerHeld; }
    bool pointerDown() const { return m_pointerDown; }
    bool pointerUp() const { return m_pointerUp; }
    /// Screen pixels, origin at the lower left.
    Vec2 pointerPosition() const { return m_pointerPos; }
    /// Where the pointer was when it last went down this frame (taps and UI presses use it).
    Vec2 pointerDownPosition() const { return m_pointerDownPos; }

    /// "Horizontal" (A/D, Left/Right) or "Vertical" (S/W, Down/Up): -1, 0 or 1. Unknown names: 0.
    float axisRaw(std::string_view axis) const;

private:
    static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    std::array<bool, kKeys> m_held{}, m_down{}, m_up{};
    bool m_pointerHeld = false, m_pointerDown = false, m_pointerUp = false;
    Vec2 m_pointerPos, m_pointerDownPos;
    std::vector<InputEvent> m_queue;
};

/// Something that feeds input events into the state at the start of each frame.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Called at step 2 of frame `frame` (frames count from 1), before InputState::beginFrame.
    virtual void poll(InputState& state, int frame) = 0;
};

/// Static view of the current engine's input, as behaviours read it.
class Input {
public:
    static bool getKey(Key k);
    static bool getKeyDown(Key k);
    static bool getKeyUp(Key k);
    /// Button 0 is the primary pointer (left mouse button or the first touch).
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    /// Screen pixels, origin lower left, z 0.
    static Vec3 mousePosition();
    static float getAxisRaw(std::string_view axis);
};

} // namespace tumblet
