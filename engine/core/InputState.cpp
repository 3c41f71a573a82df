/*
 * Turns queued input events into the state of keys and pointers for one frame. beginFrame clears
 * the previous frame's edges, then applies the queue in order. Key changes, whether from the
 * keyboard or from counted holds, meet in setHeld, which records each edge twice: once for the
 * frame and once for the physics steps, whose copy lasts until endPhysicsStep. Pointer events go
 * through applyPointer, which also decides which pointer is the primary one.
 */
#include "engine/core/InputState.h"

#include <algorithm>
#include <cstring>

namespace tumblet {
namespace {
constexpr const char* kKeyNames[] = {
    "A",    "B",    "C",     "D",      "E",      "F",         "G",          "H",       "I",        "J",           "K",
    "L",    "M",    "N",     "O",      "P",      "Q",         "R",          "S",       "T",        "U",           "V",
    "W",    "X",    "Y",     "Z",      "Space",  "LeftShift", "RightShift", "LeftAlt", "RightAlt", "LeftControl", "Up",
    "Down", "Left", "Right", "Escape", "Return", "Backspace", "Tab",        "F1",      "F2",       "F3",          "Back"};
// Checks the count only. The names must also stand in the order of the enum, because both lookups
// use the position as the key's value.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<std::size_t>(Key::Count));
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(Key::Count); ++i)
        if (name == kKeyNames[i]) return static_cast<Key>(i);
    return std::nullopt;
}

const char* keyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    // A negative value becomes a huge unsigned number in the cast, so it gives "?" as well.
    return i < static_cast<std::size_t>(Key::Count) ? kKeyNames[i] : "?";
}

void InputState::beginFrame() {
    m_down.fill(false);
    m_up.fill(false);
    m_pointerDown = m_pointerUp = false;
    m_background = false;
    // Must run before the queue is applied: a pointer released last frame goes now, while one
    // released by this queue stays readable for the whole frame.
    std::erase_if(m_pointers, [](const PointerState& p) { return !p.held; });
    for (PointerState& p : m_pointers) p.down = p.up = false;
    for (const InputEvent& e : m_queue) {
        if (e.kind == InputEvent::Kind::Key) {
            const auto i = index(e.key);
            if (e.down) m_lastDevice = InputDevice::Keyboard;
            m_keyboard[i] = e.down;
            // With one hold still counted, a keyboard release leaves the key held and records no
            // release.
            setHeld(i, m_keyboard[i] || m_holds[i] > 0);
        } else if (e.kind == InputEvent::Kind::Hold) {
            if (e.down) holdKey(e.key);
            else releaseKey(e.key);
        } else if (e.kind == InputEvent::Kind::Background) {
            m_background = true;
        } else {
            applyPointer(e);
        }
    }
    m_queue.clear();
}

void InputState::setHeld(std::size_t i, bool held) {
    // Only a change makes an edge, so a repeated key-down event for a held key is not a second
    // press.
    if (held && !m_held[i]) m_down[i] = m_stepDown[i] = true;
    if (!held && m_held[i]) m_up[i] = m_stepUp[i] = true;
    m_held[i] = held;
}

void InputState::holdKey(Key k) {
    const auto i = index(k);
    ++m_holds[i];
    setHeld(i, true);
}

void InputState::releaseKey(Key k) {
    const auto i = index(k);
    // The count stops at zero, so a surplus release cannot cancel a later hold.
    if (m_holds[i] > 0) --m_holds[i];
    setHeld(i, m_keyboard[i] || m_holds[i] > 0);
}

// The event's down flag keeps its default of false, which beginFrame reads as a release.
void InputState::releaseKeyLater(Key k) {
    InputEvent e;
    e.kind = InputEvent::Kind::Hold;
    e.key = k;
    push(e);
}

void InputState::endPhysicsStep() {
    m_inStep = false;
    m_stepDown.fill(false);
    m_stepUp.fill(false);
    m_stepPointerDown = m_stepPointerUp = false;
}

const PointerState* InputState::pointer(int id) const {
    for (const PointerState& p : m_pointers)
        if (p.id == id) return &p;
    return nullptr;
}

void InputState::applyPointer(const InputEvent& e) {
    auto it = std::find_if(m_pointers.begin(), m_pointers.end(), [&](const PointerState& p) { return p.id == e.pointerId; });
    PointerState* p = it == m_pointers.end() ? nullptr : &*it;
    // The primary position follows the primary pointer while it is held, else any pointer that
    // is not held (the mouse hovering, a finger landing); never another finger still held.
    const bool movesPrimary = m_pointerHeld ? e.pointerId == m_primary : !(p && p->held);
    if (e.position && movesPrimary) m_pointerPos = *e.position;
    switch (e.pointer) {
    case PointerAction::Down:
        if (!p) {
            PointerState fresh;
            fresh.id = e.pointerId;
            fresh.position = m_pointerPos;  // a press without a position lands where the pointer was
            m_pointers.push_back(fresh);
            p = &m_pointers.back();
        }
        if (e.position) p->position = *e.position;
        m_lastDevice = e.pointerId == kMousePointer ? InputDevice::Mouse : InputDevice::Touch;
        // A repeated Down for a held pointer keeps its first downPosition and its shield decision;
        // both are fixed at the moment of the press.
        if (!p->held) {
            p->down = true;
            p->downPosition = p->position;
            p->shielded = m_shield && m_shield(p->position);
        }
        p->held = true;
        // A shielded press is still listed among the pointers but leaves the primary role free for
        // another one.
        if (!m_pointerHeld && !p->shielded) {
            m_primary = e.pointerId;
            m_pointerHeld = true;
            m_pointerDown = m_stepPointerDown = true;
            m_pointerPos = m_pointerDownPos = p->position;
        }
        break;
    case PointerAction::Up:
        if (p) {
            if (e.position) p->position = *e.position;
            if (p->held) p->up = true;
            p->held = false;
        }
        // Lifting the primary does not promote a finger that is already down; the role stays free
        // until a Down event claims it.
        if (m_pointerHeld && e.pointerId == m_primary) {
            m_pointerHeld = false;
            m_pointerUp = m_stepPointerUp = true;
        }
        break;
    case PointerAction::Move:
        if (p && e.position) p->position = *e.position;
        break;
    }
}

void InputState::reset() {
    // Taken out first, because the assignment below replaces every member, the shield included.
    auto shield = std::move(m_shield);
    *this = InputState{};
    m_shield = std::move(shield);
}

float InputState::axisRaw(std::string_view axis) const {
    // Opposite keys cancel out: D with Left gives 0, while D with Right still gives 1.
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

}  // namespace tumblet
