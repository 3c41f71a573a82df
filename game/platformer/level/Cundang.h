#pragma once
// Cundang: a checkpoint. When the hero (tag "Player") enters its trigger area, its index is written
// into the save record and the save file is rewritten at once; the last checkpoint touched wins.

#include "game/foundation/Mono.h"

class Cundang : public Mono {
    TUMBLET_COMPONENT(Cundang)

    /// This checkpoint's index into the level's CundangGuanli::cundangList.
    int suoyin = 0;

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
