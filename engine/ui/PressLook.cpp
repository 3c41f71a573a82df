/*
 * Shows a held element by tinting a graphic and scaling its own object. The pointer handlers keep
 * a list of ids and call show(), which acts only when the look really changes. The resting scale
 * is saved on press and put back on release or disable.
 */
#include "engine/ui/PressLook.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

#include <algorithm>
#include <cmath>

namespace tumblet {

TUMBLET_REFLECT(PressLook) {
    t.field("target", &PressLook::target);
    t.field("tint", &PressLook::tint);
    t.field("pressedColor", &PressLook::pressedColor);
    t.field("pressedScale", &PressLook::pressedScale);
    t.readOnly("held", [](const PressLook& p) { return p.held(); });
}

void PressLook::onPointerDown(const PointerEventData& e) {
    if (std::find(m_pointers.begin(), m_pointers.end(), e.pointerId) != m_pointers.end()) return;
    m_pointers.push_back(e.pointerId);
    show(true);
}

void PressLook::onPointerUp(const PointerEventData& e) {
    const auto it = std::find(m_pointers.begin(), m_pointers.end(), e.pointerId);
    if (it == m_pointers.end()) return;
    m_pointers.erase(it);
    if (m_pointers.empty()) show(false);
}

void PressLook::onDisable() {
    m_pointers.clear();
    show(false);
}

Graphic* PressLook::graphic() const {
    if (target) return target.get();
    return gameObject().getComponent<Graphic>();
}

void PressLook::show(bool pressed) {
    // This guard protects the saved scale. Were a second finger to run the press branch again, the
    // already scaled value, say 0.9, would be stored as the resting one. It also keeps onDisable
    // from restoring a scale when nothing was pressed.
    if (pressed == m_shown) return;
    m_shown = pressed;
    if (tint)
        if (Graphic* g = graphic()) g->setStateTint(pressed ? pressedColor : Color::white());
    // The factor is held to 0.5..1.5, so 3 acts as 1.5, and NaN or infinity leaves the size
    // unchanged.
    const float k = std::isfinite(pressedScale) ? std::clamp(pressedScale, 0.5f, 1.5f) : 1.0f;
    if (pressed) {
        m_restScale = transform().localScale();
        transform().setLocalScale(m_restScale * k);
    } else {
        // Restores the saved value rather than dividing by k, so a changed pressedScale does no
        // harm, but scale changes made during the hold are overwritten.
        transform().setLocalScale(m_restScale);
    }
}

}  // namespace tumblet
