#include "engine/input/Input.h"

#include "engine/core/Engine.h"

#include <cstring>

namespace tumblet {
namespace {
constexpr const char* kKeyNames[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "Space", "LeftShift", "RightShift", "LeftAlt", "RightAlt",
    "LeftControl", "Up", "Down", "Left", "Right", "Escape", "Return", "Backspace", "Tab", "F1", "F2", "F3"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<std::size_t>(Key::Count));
} // namespace

std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(Key::Count); ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    return std::nullopt;
}

const char* keyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < static_cast<std::size_t>(Key::Count) ? kKeyNames[i] : "?";
}

void InputState::beginFrame() {
    m_down.fill(false);
    m_up.fill(false);
    m_pointerDown = m_pointerUp = false;
    for (const InputEvent& e : m_queue) {
        if (e.kind == InputEvent::Kind::Key) {
            const auto i = index(e.key);
            if (e.down) {
                if (!m_held[i]) m_down[i] = true;
                m_held[i] = true;
            } else {
                if (m_held[i]) m_up[i] = true;
                m_held[i] = false;
            }
            continue;
        }
        if (e.position) m_pointerPos = *e.position;
        switch (e.pointer) {
        case PointerAction::Down:
            if (!m_pointerHeld) {
                m_pointerDown = true;
                m_pointerDownPos = m_pointerPos;
            }
            m_pointerHeld = true;
            break;
        case PointerAction::Up:
            if (m_pointerHeld) m_pointerUp = true;
            m_pointerHeld = false;
            break;
        case PointerAction::Move:
            break;
        }
    }
    m_queue.clear();
}

void InputState::reset() { *this = InputState{}; }

float InputState::axisRaw(std::string_view axis) const {
    float v = 0;
    if (axis == "Horizontal") {
        if (key(Key::D) || key(Key::Right)) v += 1;
        if (key(Key::A) || key(Key::Left)) v -= 1;
    } else if (axis == "Vertical") {
        if (key(Key::W) || key(Key::Up)) v += 1;
        if (key(Key::S) || key(Key::Down)) v -= 1;
    }
    return v;
}

bool Input::getKey(Key k) { return Engine::current().input().key(k); }
bool Input::getKeyDown(Key k) { return Engine::current().input().keyDown(k); }
bool Input::getKeyUp(Key k) { return Engine::current().input().keyUp(k); }
bool Input::getMouseButton(int b) { return b == 0 && Engine::current().input().pointerHeld(); }
bool Input::getMouseButtonDown(int b) { return b == 0 && Engine::current().input().pointerDown(); }
bool Input::getMouseButtonUp(int b) { return b == 0 && Engine::current().input().pointerUp(); }
Vec3 Input::mousePosition() { return Vec3(Engine::current().input().pointerPosition(), 0); }
float Input::getAxisRaw(std::string_view axis) { return Engine::current().input().axisRaw(axis); }

} // namespace tumblet
