#pragma once
// XuetiaoManager: on a health bar. Holds the bar's fill image and three small operations for the
// scene's own bindings.

#include "engine/ui/Image.h"
#include "game/foundation/Mono.h"

class XuetiaoManager : public Mono {
    TUMBLET_COMPONENT(XuetiaoManager)

    /// The fill image; its fill amount (0..1) shows the life fraction.
    tumblet::Ref<tumblet::Image> xuetiao;

    /// Local position of the bar = (pos.x, pos.y, 0).
    void setWeizhi(tumblet::Vec2 pos);
    void setJindu(float jindu);
    /// Destroys the bar.
    void xiaohuiZiji();
};
