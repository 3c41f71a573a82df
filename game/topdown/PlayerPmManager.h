#pragma once
// PlayerPmManager: free top-down movement of a character's 2D body by the raw "Horizontal" and
// "Vertical" axes, and its facing: A or Left Alt turns it to face left, D or Right Alt to face right
// (a D press in the same frame as an A press wins). The body is moved each physics step through
// the physics engine, so walls stop it. Diagonal input is not normalised.

#include "engine/physics/Rigidbody2D.h"
#include "game/foundation/Mono.h"

class PlayerPmManager : public Mono {
    TUMBLET_COMPONENT(PlayerPmManager)

    /// World units per second per unit of axis input.
    float moveSpeed = 2;
    /// The body that is moved; set by the level author.
    tumblet::Ref<tumblet::Rigidbody2D> rid;
    /// The x scale used for facing: -sc faces left, sc faces right.
    float sc = 1;

    /// Moves `rid` by the last read axes for one physics step.
    void playerMove();

    tumblet::Vec2 moveMentValue() const { return moveMent; }

protected:
    void onUpdate() override;
    void onFixedUpdate() override;

private:
    tumblet::Vec2 moveMent{0, 0};
};
