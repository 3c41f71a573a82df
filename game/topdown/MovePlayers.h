#pragma once
// MovePlayers: moves a screen-space object (a UI element) by the stick's direction, a fixed
// distance per frame, and keeps it inside the screen with a 50-pixel margin.

#include "game/foundation/Mono.h"
#include "game/topdown/VJHandler.h"

class MovePlayers : public Mono {
    TUMBLET_COMPONENT(MovePlayers)

    /// Screen pixels per frame per unit of direction.
    float moveSpeed = 5;
    /// The stick to read; set by the level author.
    tumblet::Ref<VJHandler> jsMovement;

    static constexpr float kMargin = 50;

protected:
    void onStart() override;
    void onUpdate() override;

private:
    tumblet::Vec3 direction{0, 0, 0};
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};
