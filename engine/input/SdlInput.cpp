/*
 * Turns SDL events into engine input in two steps: handle() translates one event and queues it,
 * and poll() later moves the whole queue into the frame's InputState in arrival order. Positions
 * depend on the sizes last given to setWindowSize(); until then both are 1 by 1. The
 * leave-foreground hook takes a separate path: SDL calls watchEvents() directly, past the queue,
 * while handle() still queues its own Background event for the engine.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>

namespace tumblet {

std::optional<Key> SdlInput::keyFromScancode(int sc) {
    // SDL numbers the letters consecutively, so an offset is enough as long as Key keeps A to Z
    // consecutive too: D is 3 past A and becomes Key::A + 3.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    switch (sc) {
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_RETURN: return Key::Return;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_F1: return Key::F1;
    case SDL_SCANCODE_F2: return Key::F2;
    case SDL_SCANCODE_F3: return Key::F3;
    case SDL_SCANCODE_AC_BACK: return Key::Back;
    default: return std::nullopt;
    }
}

// SDL holds a raw pointer to this object while the watch is registered, so the watch must go
// before the members do.
SdlInput::~SdlInput() { setLeaveForegroundHook({}); }

void SdlInput::setLeaveForegroundHook(std::function<void()> hook) {
    // The watch is registered exactly while the hook is non-empty. Removing it before the swap
    // keeps it from being registered twice, and lets watchEvents() call the hook without testing
    // it.
    if (m_leaveForeground) SDL_DelEventWatch(&SdlInput::watchEvents, this);
    m_leaveForeground = std::move(hook);
    if (m_leaveForeground) SDL_AddEventWatch(&SdlInput::watchEvents, this);
}

int SdlInput::watchEvents(void* self, SDL_Event* e) {
    const bool leaving =
        e->type == SDL_APP_WILLENTERBACKGROUND || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_LOST);
    if (leaving) static_cast<SdlInput*>(self)->m_leaveForeground();
    // SDL ignores the result of an event watch; the event still reaches the queue.
    return 1;
}

void SdlInput::setWindowSize(Vec2 window, Vec2 pixels) {
    // toScreen() divides by the window size, so a zero or negative side becomes 1.
    m_window = {window.x > 0 ? window.x : 1, window.y > 0 ? window.y : 1};
    m_pixels = {pixels.x > 0 ? pixels.x : 1, pixels.y > 0 ? pixels.y : 1};
}

// With an 800x600 window drawn at 1600x1200 pixels, (100, 50) becomes x = 200 and y = 1200 - 100 =
// 1100.
Vec2 SdlInput::toScreen(float x, float y) const {
    // SDL: origin at the top left of the window, in window coordinates. Ours: pixels, lower left.
    return {x * m_pixels.x / m_window.x, m_pixels.y - y * m_pixels.y / m_window.y};
}

// True does not mean that something was queued: key repeats, unknown keys and skipped mouse events
// also return true, early and without reaching the push at the end.
bool SdlInput::handle(const SDL_Event& e) {
    InputEvent ev;
    switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND: ev.kind = InputEvent::Kind::Background; break;
    case SDL_WINDOWEVENT:
        // Hidden, minimised or unfocused counts only once the window has had the focus: a window
        // being opened is hidden and shown again before it first gets it.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) m_hadFocus = true;
        if (!m_hadFocus || (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST && e.window.event != SDL_WINDOWEVENT_MINIMIZED &&
                            e.window.event != SDL_WINDOWEVENT_HIDDEN))
            return false;
        ev.kind = InputEvent::Kind::Background;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) return true;
        const auto k = keyFromScancode(e.key.keysym.scancode);
        if (!k) return true;
        ev.kind = InputEvent::Kind::Key;
        ev.key = *k;
        ev.down = e.type == SDL_KEYDOWN;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches arrive as finger events too; SDL's mouse copies of them are skipped.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
        ev.kind = InputEvent::Kind::Pointer;
        ev.pointer = e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up;
        ev.position = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        ev.kind = InputEvent::Kind::Pointer;
        ev.pointer = PointerAction::Move;
        // Moves are queued whether or not the button is held.
        ev.position = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        const int id = fingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) return true;  // a finger we never saw land
        ev.kind = InputEvent::Kind::Pointer;
        ev.pointerId = id;
        ev.pointer = e.type == SDL_FINGERDOWN ? PointerAction::Down
                     : e.type == SDL_FINGERUP ? PointerAction::Up
                                              : PointerAction::Move;
        // Finger positions are 0..1 of the window.
        ev.position = Vec2{e.tfinger.x * m_pixels.x, (1.0f - e.tfinger.y) * m_pixels.y};
        // Forgotten only after its id went into the event, so the Up carries the same pointer id
        // as the Down, and the number is free for the next finger.
        if (e.type == SDL_FINGERUP) std::erase_if(m_fingers, [&](const auto& f) { return f.first == e.tfinger.fingerId; });
        break;
    }
    default: return false;
    }
    m_queue.push_back(ev);
    return true;
}

// If fingers 0 and 1 are down and 0 lifts, the next to land gets 0 while the other keeps 1. A
// finger already listed keeps its id even when `land` is true.
int SdlInput::fingerPointer(std::int64_t finger, bool land) {
    for (const auto& [sdl, id] : m_fingers)
        if (sdl == finger) return id;
    if (!land) return -1;
    int id = 0;
    while (std::any_of(m_fingers.begin(), m_fingers.end(), [id](const auto& f) { return f.second == id; })) ++id;
    m_fingers.emplace_back(finger, id);
    return id;
}

void SdlInput::poll(InputState& state, int) {
    for (const InputEvent& e : m_queue) state.push(e);
    m_queue.clear();
}

}  // namespace tumblet
