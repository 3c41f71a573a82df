#pragma once
// StickKeys: lets the on-screen stick drive what the keyboard drives. Placed after a VJHandler on
// the stick's object, it takes the same press, drag and release: it holds the keys of the stick's
// direction (left A, right D, down S, up W by default) as an on-screen key would and gives them
// back on release, so a character moved by the input axes (and turned by A and D) plays by touch
// alone. Pointer events come before the per-frame hooks, so the character sees the keys at once.

#include "engine/input/Input.h"
#include "engine/ui/PointerEvents.h"
#include "game/foundation/Mono.h"
#include "game/topdown/VJHandler.h"

#include <array>

class StickKeys : public Mono, public tumblet::PointerHandler {
    TUMBLET_COMPONENT(StickKeys)

    /// The stick to read (usually on the same object, before this component).
    tumblet::Ref<VJHandler> stick;
    tumblet::Key left = tumblet::Key::A;
    tumblet::Key right = tumblet::Key::D;
    tumblet::Key down = tumblet::Key::S;
    tumblet::Key up = tumblet::Key::W;

    void onPointerDown(const tumblet::PointerEventData&) override { follow(); }
    void onDrag(const tumblet::PointerEventData&) override { follow(); }
    void onPointerUp(const tumblet::PointerEventData&) override { follow(); }
    void onDisable() override;

private:
    /// Holds the keys of the stick's direction now and gives back the others.
    void follow();
    void set(int slot, tumblet::Key key, bool hold);
    std::array<bool, 4> m_holding{};
    std::array<tumblet::Key, 4> m_heldKeys{};
};
