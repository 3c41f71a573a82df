#pragma once
// The input source of the window: SDL keyboard, mouse and touch events, queued as they arrive and
// handed to the engine at step 2 of the next frame. Keys are read by position on the keyboard
// (scancodes), so WASD stays WASD on any layout. The left mouse button is the pointer
// kMousePointer; each finger is a pointer of its own, numbered 0, 1, 2 ... (the lowest number free
// when it lands). SDL's mouse copies of touches are skipped. Positions become screen pixels with
// the origin at the lower left.

#include "engine/input/Input.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

union SDL_Event;

namespace tumblet {

class SdlInput : public InputSource {
public:
    SdlInput() = default;
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Runs `hook` when the app is about to go to the background or its window loses the focus
    /// (SDL's will-enter-background and focus-lost events). It runs from SDL's event watch as the
    /// event is posted, not at the next poll: on a phone the first comes on the system's thread and
    /// the app may be stopped right after, so the hook must be thread-safe and finish its work
    /// before it returns (the window loop flushes pending saves). An empty hook removes it.
    void setLeaveForegroundHook(std::function<void()> hook);

    /// Window size in SDL's coordinates and the drawing size in pixels (they differ on high-DPI screens).
    void setWindowSize(Vec2 window, Vec2 pixels);
    /// Takes one SDL event; returns whether it was input. The window going to the background
    /// (hidden, minimised, the focus it had lost, or the app about to enter the background) is
    /// input too: the engine's InputState::wentToBackground().
    bool handle(const SDL_Event& e);
    void poll(InputState& state, int frame) override;

    /// The engine key of an SDL scancode, if the engine knows it.
    static std::optional<Key> keyFromScancode(int scancode);

private:
    static int watchEvents(void* self, SDL_Event* e);
    std::function<void()> m_leaveForeground;
    Vec2 toScreen(float x, float y) const;
    std::vector<InputEvent> m_queue;
    bool m_hadFocus = false;
    Vec2 m_window{1, 1}, m_pixels{1, 1};
    /// The pointer id of an SDL finger that is down, or -1; `land` gives a fresh one.
    int fingerPointer(std::int64_t finger, bool land);
    std::vector<std::pair<std::int64_t, int>> m_fingers;  // SDL finger id -> pointer id
};

}  // namespace tumblet
