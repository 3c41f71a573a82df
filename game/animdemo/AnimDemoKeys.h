#pragma once
// The animation demo's controls: while the scene runs, a press of `key` (on the keyboard, or a
// KeyButton holding it) sets the trigger `trigger` of every animator playing the controller
// `controller`: J makes the slimes jump, K makes the birds dive. The critters come from the tile
// map's objects, so they are found by their controller rather than by paths in the scene file.

#include "engine/core/Behaviour.h"
#include "engine/input/Input.h"
#include "engine/reflect/Reflect.h"

#include <string>

namespace tumblet {

class AnimDemoKeys : public Behaviour {
    TUMBLET_COMPONENT(AnimDemoKeys)

    /// The key that fires the trigger. Default J.
    Key key = Key::J;
    /// The controller asset whose animators get the trigger ("anim/animdemo/slime.json").
    std::string controller;
    /// The trigger parameter to set. Default "jump".
    std::string trigger = "jump";

    /// Each frame: on a press of `key`, sets the trigger on the matching animators.
    void onUpdate() override;
};

}  // namespace tumblet
