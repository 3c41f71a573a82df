#pragma once
// GensuiPlayerManager: a follower of the top-down character. It waits until a "Player" touches its
// trigger area, then joins that character's follower list (PlayerWeibaManager::weibaList) and each
// physics step glides towards a point behind the one ahead of it in the list: the first follower
// trails the character, each later one the follower before it, so they form a chain. "Behind"
// follows the character's facing (its local x scale, +sc or -sc). A follower destroyed in the
// middle of the chain is skipped: places count live followers only.

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "game/foundation/Mono.h"

class GensuiPlayerManager : public Mono {
    TUMBLET_COMPONENT(GensuiPlayerManager)

    /// The character this follower has joined; empty until the first contact.
    tumblet::Ref<tumblet::GameObject> gensui;
    /// Fraction of the remaining distance covered per physics step.
    float speed = 0.1f;
    /// The horizontal gap to the one ahead and the vertical adjustment, recomputed each step.
    float tiaozhengX = 0.1f;
    float tiaozhengY = 0.1f;
    /// The follower's identity in the list, drawn on its first frame from [0, 10000).
    int id = 0;
    /// The character's facing scale magnitude, copied at each contact.
    float playerSc = 0;
    /// The last follower created; nothing reads it.
    static inline tumblet::Ref<GensuiPlayerManager> instance;

    /// This follower's place among the live entries of `go`'s follower list (0 when absent).
    int selectMyPos(tumblet::Ref<tumblet::GameObject> go);
    /// Starts the shrink: ten steps of `juli` off the x scale, 0.1 s apart.
    void suoxiao();
    tumblet::Routine suoxiaoXc(float time);

protected:
    void onCreate() override;
    void onStart() override;
    void onFixedUpdate() override;
    void onTriggerEnter(tumblet::Collider2D& other) override;

private:
    float juli = 0.1f;
};
