/*
 * Tracks which pointers hold the button, runs the click bindings and derives the tint from the
 * held and interactable states, joining UiSystem while enabled.
 */
#include "engine/ui/Button.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/UiSystem.h"

namespace tumblet {

TUMBLET_REFLECT(Button) {
    t.field("interactable", &Button::interactable);
    t.field("onClick", &Button::onClick);
    t.field("targetGraphic", &Button::targetGraphic);
    t.field("pressedColor", &Button::pressedColor);
    t.field("disabledColor", &Button::disabledColor);
    t.method("click", &Button::click);
}

void Button::click() {
    if (!interactable) return;
    for (const UiBinding& b : onClick) b.invoke("onClick");
}

void Button::onPointerDown(const PointerEventData& e) {
    if (interactable) m_pointers.push_back(e.pointerId);
    updateTint();
}

void Button::onPointerUp(const PointerEventData& e) {
    // Removes every entry with this id and does nothing if there is none, as when the press came
    // while the button was not interactable.
    std::erase(m_pointers, e.pointerId);
    updateTint();
}
void Button::onPointerClick(const PointerEventData&) { click(); }

void Button::updateTint() {
    Graphic* g = targetGraphic.get();
    if (!g) g = gameObject().getComponent<Graphic>();
    if (!g) return;
    // The disabled colour wins over the pressed one, so a button switched off while held looks
    // disabled at once.
    g->setStateTint(!interactable ? disabledColor : pressed() ? pressedColor : Color::white());
}

void Button::onEnable() { Engine::current().module<UiSystem>().addButton(*this); }

void Button::onDisable() {
    // The list is emptied before the tint is refreshed; otherwise a button disabled while held
    // would keep its pressed colour.
    m_pointers.clear();
    updateTint();
    if (auto* u = Engine::current().findModule<UiSystem>()) u->removeButton(*this);
}

}  // namespace tumblet
