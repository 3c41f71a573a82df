#pragma once
// XianzhiX: keeps its object's x inside [minX, maxX] after everything else has moved it this
// frame. On the follow camera of a level it pins the view to the shaft (the camera follows the
// ball's height, while the ball's sideways moves stay inside the picture): without it the pointer
// that drags the waiting ball would be read through a camera that chases the same ball, and the
// ball would run away sideways.

#include "game/foundation/Mono.h"

class XianzhiX : public Mono {
    TUMBLET_COMPONENT(XianzhiX)

    float minX = 0;
    float maxX = 0;

    void onLateUpdate() override;
};
