/*
 * Turns the stick's direction into held keys, one slot per direction. Each slot remembers the key
 * it holds, so repeated drags do not hold a key twice.
 */
#include "game/topdown/StickKeys.h"

#include "engine/core/Engine.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(StickKeys) {
    t.base<Mono>();
    t.field("stick", &StickKeys::stick).required();
    t.field("left", &StickKeys::left);
    t.field("right", &StickKeys::right);
    t.field("down", &StickKeys::down);
    t.field("up", &StickKeys::up);
}

void StickKeys::set(int slot, Key key, bool hold) {
    InputState& input = Engine::current().input();
    // Releases the remembered key, not the one passed in, so remapping a direction while it is
    // held gives back the old key first.
    if (m_holding[slot] && (!hold || m_heldKeys[slot] != key)) {
        input.releaseKey(m_heldKeys[slot]);
        m_holding[slot] = false;
    }
    if (hold && !m_holding[slot]) {
        input.holdKey(key);
        m_heldKeys[slot] = key;
        m_holding[slot] = true;
    }
}

void StickKeys::follow() {
    const Vec3 d = stick->InputDirection;
    set(0, left, d.x < 0);
    set(1, right, d.x > 0);
    set(2, down, d.y < 0);
    set(3, up, d.y > 0);
}

void StickKeys::onDisable() {
    // The Space argument is only a filler: with hold false, the key parameter is never held.
    for (int i = 0; i < 4; ++i) set(i, Key::Space, false);
}
