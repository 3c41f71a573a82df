#pragma once
// Keeps presses on its element (and the elements below it) for the UI alone: a pointer that goes
// down on it never becomes the primary pointer, so game code reading the raw pointer (a tap that
// places a box, a release that drops the ball) does not see it. For controls drawn over a game that
// reads the raw pointer: a pause button, a modal layer and its dimming mask.

#include "engine/core/Component.h"
#include "engine/reflect/Reflect.h"

namespace tumblet {

class PointerShield : public Component {
    TUMBLET_COMPONENT(PointerShield)
};

}  // namespace tumblet
