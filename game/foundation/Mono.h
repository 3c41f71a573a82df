#pragma once
// Mono: the behaviour base of the game's classes. Its hooks are all empty; a derived class overrides
// the ones it needs and calls the inherited hook from its override.

#include "engine/core/Behaviour.h"
#include "engine/reflect/TypeRegistry.h"

class Mono : public tumblet::Behaviour {
    TUMBLET_COMPONENT(Mono)
protected:
    /// On creation.
    void onCreate() override {}
    /// When enabled.
    void onEnable() override {}
    /// On the first frame.
    void onStart() override {}
    /// When destroyed.
    void onDestroy() override {}
    /// Each frame.
    void onUpdate() override {}
};
