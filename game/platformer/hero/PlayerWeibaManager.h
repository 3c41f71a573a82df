#pragma once
// PlayerWeibaManager: two lists on the character that carries it: the followers that joined it, in
// the order they joined (appended and read by the follower chain), and the pieces of a trail effect
// that it switches on and off together.

#include "engine/core/GameObject.h"
#include "engine/core/List.h"
#include "game/foundation/Mono.h"

class PlayerWeibaManager : public Mono {
    TUMBLET_COMPONENT(PlayerWeibaManager)

    /// The followers that joined, in joining order; empty at the start.
    tumblet::List<tumblet::Ref<tumblet::GameObject>> weibaList;
    /// The trail pieces, set by the level author.
    tumblet::List<tumblet::Ref<tumblet::GameObject>> tuoweiList;
    /// The live manager, set on creation (never for a copy of the hero that another player owns).
    static inline tumblet::Ref<PlayerWeibaManager> instance;

    /// Called each time a follower joins; does nothing.
    void shezhiTuowei() {}
    /// Activates / deactivates every trail piece, in list order.
    void openTuowei();
    void guilingTuowei();

protected:
    void onCreate() override;
};
