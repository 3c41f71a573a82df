#pragma once
// ZaixianWanjia: tells the online heroes apart. On every copy it tints the hero's pictures by the
// owning player's number (the first of `colors` for player 1, the next for player 2, round again
// after the last); on this player's own copy it also steps the hero aside from the spawn point on
// its first frame, by `step` units per player number (player 1 stays, 2 goes right, 3 left, 4 two
// steps right ...), keeping its height and its z, so heroes that spawn together do not stand on
// each other.

#include "engine/core/Math.h"
#include "game/foundation/Mono.h"

#include <vector>

namespace tumblet {
class SpriteRenderer;
}

namespace tumblet::net {

class ZaixianWanjia : public Mono {
    TUMBLET_COMPONENT(ZaixianWanjia)

    /// The pictures to tint (the hero's body and its trail).
    std::vector<tumblet::Ref<tumblet::SpriteRenderer>> tinted;
    std::vector<tumblet::Color> colors;
    float step = 1.2f;

    /// The x offset from the spawn point of player `player` (1, 2, ...).
    static float offsetFor(int player, float step);

protected:
    void onStart() override;
    void onLateUpdate() override;

private:
    void tint();
    int m_tintedFor = -1;
};

}  // namespace tumblet::net
