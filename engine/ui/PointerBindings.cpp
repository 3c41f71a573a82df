/*
 * Runs the press bindings when the first pointer lands and the release bindings when the last one
 * lifts, using the list of pointer ids as the count.
 */
#include "engine/ui/PointerEvents.h"

#include "engine/reflect/TypeBuilder.h"

#include <algorithm>

namespace tumblet {

TUMBLET_REFLECT(PointerBindings) {
    t.field("onPress", &PointerBindings::onPress);
    t.field("onRelease", &PointerBindings::onRelease);
}

void PointerBindings::onPointerDown(const PointerEventData& e) {
    m_pointers.push_back(e.pointerId);
    if (m_pointers.size() > 1) return;
    for (const UiBinding& b : onPress) b.invoke("onPress");
}

void PointerBindings::onPointerUp(const PointerEventData& e) {
    const auto it = std::find(m_pointers.begin(), m_pointers.end(), e.pointerId);
    // After onDisable has cleared the list, a late release finds no entry and runs no bindings.
    if (it == m_pointers.end()) return;
    m_pointers.erase(it);
    if (!m_pointers.empty()) return;
    for (const UiBinding& b : onRelease) b.invoke("onRelease");
}

}  // namespace tumblet
