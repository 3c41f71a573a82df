#pragma once
// UiDemoMover: moves its object back and forth along local x in scaled time, so that a paused game
// (time scale 0) shows at a glance: the object stops while everything in unscaled time goes on.

#include "game/foundation/Mono.h"

class UiDemoMover : public Mono {
    TUMBLET_COMPONENT(UiDemoMover)

    /// Half the distance travelled, in the parent's units, around the starting position.
    float range = 300;
    /// Units per second of scaled time.
    float speed = 400;

protected:
    void onStart() override;
    void onUpdate() override;

private:
    float m_originX = 0;
    float m_offset = 0;
    float m_direction = 1;
};
