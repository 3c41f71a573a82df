#pragma once
// WepenManager: on the hero's weapon (tag "wuqi"). Links it to the hero whose attack value it deals
// when it strikes a monster.

#include "game/foundation/Mono.h"

class PlayerJibenManager;

class WepenManager : public Mono {
    TUMBLET_COMPONENT(WepenManager)

    /// The hero whose atk this weapon deals; must be set.
    tumblet::Ref<PlayerJibenManager> jibenMsg;
};
