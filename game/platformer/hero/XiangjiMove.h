#pragma once
// XiangjiMove: a trigger zone that hands its own position to the follow camera (CameraPmManager) as
// the camera's new target when the hero (tag "Player") enters it.

#include "game/foundation/Mono.h"

class XiangjiMove : public Mono {
    TUMBLET_COMPONENT(XiangjiMove)

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
