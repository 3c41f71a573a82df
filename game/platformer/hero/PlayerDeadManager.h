#pragma once
// PlayerDeadManager: on the hero's hurt area. When a death zone (tag "dead") enters it, the active
// scene loads again; the checkpoint placement then puts the hero at the saved checkpoint.

#include "game/foundation/Mono.h"

class PlayerDeadManager : public Mono {
    TUMBLET_COMPONENT(PlayerDeadManager)

    /// Loads the active scene again (a death).
    void die();

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
