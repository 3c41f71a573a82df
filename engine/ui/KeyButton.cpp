/*
 * Turns pointer presses on a UI element into a held key. The first pointer down holds the key,
 * further ones only join the list, and the key is let go when the list empties. The tint follows
 * the list, so each path updates the list before calling tint().
 */
#include "engine/ui/KeyButton.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Graphic.h"

#include <algorithm>

namespace tumblet {

TUMBLET_REFLECT(KeyButton) {
    t.field("key", &KeyButton::key);
    t.field("pressedColor", &KeyButton::pressedColor);
    t.readOnly("held", [](const KeyButton& k) { return k.held(); });
}

void KeyButton::onPointerDown(const PointerEventData& e) {
    // A repeated press of the same pointer must not be listed twice: onPointerUp erases one entry,
    // so the other would keep the key held.
    if (std::find(m_pointers.begin(), m_pointers.end(), e.pointerId) != m_pointers.end()) return;
    m_pointers.push_back(e.pointerId);
    if (m_pointers.size() == 1) {
        // The release has to name the key that was pressed, even if the key field is changed
        // during the hold.
        m_heldKey = key;
        Engine::current().input().holdKey(m_heldKey);
    }
    tint();
}

void KeyButton::onPointerUp(const PointerEventData& e) {
    const auto it = std::find(m_pointers.begin(), m_pointers.end(), e.pointerId);
    if (it == m_pointers.end()) return;
    m_pointers.erase(it);
    if (m_pointers.empty()) release();
}

void KeyButton::onDisable() {
    // With no pointer on it there is no key to release, so the engine is left alone.
    if (m_pointers.empty()) return;
    m_pointers.clear();
    // Hidden or destroyed between frames or at the frame's end: the release shows next frame.
    if (Engine* engine = Engine::currentOrNull()) engine->input().releaseKeyLater(m_heldKey);
    tint();
}

void KeyButton::release() {
    Engine::current().input().releaseKey(m_heldKey);
    tint();
}

void KeyButton::tint() {
    if (Graphic* g = gameObject().getComponent<Graphic>()) g->setStateTint(held() ? pressedColor : Color::white());
}

}  // namespace tumblet
