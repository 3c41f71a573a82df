#include "game/phone/InputHint.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/ui/DuoyuWenben.h"

using namespace tumblet;

TUMBLET_REFLECT(InputHint) {
    t.base<Mono>();
    t.field("touchKey", &InputHint::touchKey);
    t.field("keyboardKey", &InputHint::keyboardKey);
}

void InputHint::onStart() {
    Mono::onStart();
    show();
}

void InputHint::onUpdate() {
    Mono::onUpdate();
    show();
}

void InputHint::show() {
    Text* label = gameObject().getComponent<Text>();
    if (!label) return;
    const bool keys = speaksOfKeys(Engine::current().input().lastDevice());
    const SystemLanguage language = DuoyuWenben::playerLanguage();
    // The table is read only when the text to show changes; a label reset by someone else (the
    // DuoyuWenben beside it, on a change of language) gets the shown text back.
    if (!m_looked || keys != m_keys || language != m_language) {
        std::string key = touchKey;
        if (keys) {
            key = keyboardKey;
            if (key.empty())
                if (const auto* words = gameObject().getComponent<DuoyuWenben>()) key = words->key;
        }
        if (key.empty()) return;
        m_shown = DuoyuWenben::text("UI", key, language);
        m_keys = keys;
        m_language = language;
        m_looked = true;
    }
    if (label->text() != m_shown) label->setText(m_shown);
}
