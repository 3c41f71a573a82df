#pragma once
// ChangdiXianzhi: keeps a screen-space element (the top-down scene's marker, which the stick moves
// about the screen) inside the arena as the player sees it: after everything else moved it this
// frame, its centre is held inside the arena floor's rectangle on screen, less half the element's
// own size, so the whole marker stays on the floor whatever the window's shape.

#include "game/foundation/Mono.h"

namespace tumblet {
class SpriteRenderer;
}

class ChangdiXianzhi : public Mono {
    TUMBLET_COMPONENT(ChangdiXianzhi)

    /// The arena's floor: its sprite's rectangle is the arena.
    tumblet::Ref<tumblet::SpriteRenderer> floor;

    void onLateUpdate() override;
};
