#pragma once
// CundangGuanli: one per level. On the scene's first frame it places the hero at the checkpoint
// whose index the save record holds (x and y of that entry; the hero keeps its own z). A saved index
// that this level's list does not have fails with one line naming the index and the list's size,
// and the hero stays where the scene put it.

#include "engine/core/List.h"
#include "engine/core/Transform.h"
#include "game/foundation/Mono.h"

class CundangGuanli : public Mono {
    TUMBLET_COMPONENT(CundangGuanli)

    /// The hero's transform; must be set.
    tumblet::Ref<tumblet::Transform> player;
    /// The checkpoint positions, indexed by Cundang::suoyin.
    tumblet::List<tumblet::Ref<tumblet::Transform>> cundangList;

protected:
    void onStart() override;
};
