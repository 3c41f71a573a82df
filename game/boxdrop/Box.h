#pragma once
// Box: one box of the field (or one the player placed). When the ball enters its trigger area it
// scores a point, bursts into fragments and is removed a tenth of a second later; until then it
// keeps its trigger area, so a re-entry within that time counts again.

#include "game/foundation/Mono.h"

class Box : public Mono {
    TUMBLET_COMPONENT(Box)

    /// Seconds between the strike and the box's removal.
    static constexpr float kRemoveDelay = 0.1f;

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
