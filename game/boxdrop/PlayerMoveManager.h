#pragma once
// PlayerMoveManager: aiming and release. While the ball waits, a held pointer slides it sideways
// (only x changes); releasing the pointer starts play: the waiting hint goes, the playing hint and
// the blocking object `zuduan` swap, and the ball's timers and the taps start.

#include "engine/core/GameObject.h"
#include "game/foundation/Mono.h"

class PlayerMoveManager : public Mono {
    TUMBLET_COMPONENT(PlayerMoveManager)

    static inline tumblet::Ref<PlayerMoveManager> instance;

    /// The ball.
    tumblet::Ref<tumblet::GameObject> player;
    /// Active while the ball waits / while it plays.
    tumblet::Ref<tumblet::GameObject> showBox;
    tumblet::Ref<tumblet::GameObject> hideBox;
    /// The blocking object that holds the ball at the top; active only while it waits.
    tumblet::Ref<tumblet::GameObject> zuduan;

protected:
    void onCreate() override;
    void onUpdate() override;
};
