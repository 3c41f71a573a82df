#pragma once
// GoJiLEI: a panel and the shade behind it, opened and closed together (shade first).

#include "engine/core/GameObject.h"
#include "game/foundation/Mono.h"

class GoJiLEI : public Mono {
    TUMBLET_COMPONENT(GoJiLEI)

    /// The panel that is shown.
    tumblet::Ref<tumblet::GameObject> xianshi;
    /// The shade behind the panel.
    tumblet::Ref<tumblet::GameObject> yinying;

    /// Activates yinying, then xianshi.
    void Open();
    /// Deactivates yinying, then xianshi.
    void Close();
};
