#pragma once
// BuffMsg: a power-up dropped by a burst box. The ball collects it by touching it (always: a new
// kind replaces the active one and its 3 seconds start again) or the player by tapping it (only
// while no power-up is active). Uncollected, it disappears after 6 seconds.

#include "game/boxdrop/BuffMeiju.h"
#include "game/foundation/Mono.h"

class BuffMsg : public Mono {
    TUMBLET_COMPONENT(BuffMsg)

    /// The kind this power-up gives.
    BuffMeiju bufLeix = BuffMeiju::bianda;

    /// Seconds an uncollected power-up lives, and between its collection and its removal.
    static constexpr float kLifetime = 6;
    static constexpr float kRemoveDelay = 0.1f;

protected:
    void onStart() override;
    void onTap() override;
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
