#pragma once
// Mono: the behaviour base of the game's classes. Its hooks are all empty; a derived class overrides
// the ones it needs and calls the inherited hook from its override.

#include "engine/core/Behaviour.h"
#include "engine/reflect/Reflect.h"

class Mono : public tumblet::Behaviour {
    TUMBLET_COMPONENT(Mono)
protected:
    // The five hooks are the engine's own, all empty, made protected here. Mono does not override
    // them, so that the engine can tell which hooks a derived class really has and call only those.
    /// On creation.
    using tumblet::Behaviour::onCreate;
    /// When enabled.
    using tumblet::Behaviour::onEnable;
    /// On the first frame.
    using tumblet::Behaviour::onStart;
    /// When destroyed.
    using tumblet::Behaviour::onDestroy;
    /// Each frame.
    using tumblet::Behaviour::onUpdate;
};
