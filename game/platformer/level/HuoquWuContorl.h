#pragma once
// HuoquWuContorl: a pick-up. Any object on layer 11 entering its trigger area makes it disappear
// (at the end of the frame), whatever that object's tag.

#include "game/foundation/Mono.h"

class HuoquWuContorl : public Mono {
    TUMBLET_COMPONENT(HuoquWuContorl)

    /// The layer of what collects pick-ups.
    static constexpr int kCollectorLayer = 11;

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
