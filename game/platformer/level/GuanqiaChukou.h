#pragma once
// GuanqiaChukou: a level's exit. When the hero (tag "Player") walks in, the next level starts at
// its checkpoint `suoyin` (written into the save record first, so that the placement of the next
// level finds an index its own list has) and the kept replay service loads its scene.

#include "game/foundation/Mono.h"

class GuanqiaChukou : public Mono {
    TUMBLET_COMPONENT(GuanqiaChukou)

    /// The checkpoint of the next level that the hero starts at.
    int suoyin = 0;

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;

private:
    bool m_used = false;
};
