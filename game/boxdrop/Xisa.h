#pragma once
// Xisa: one fragment of a burst box. It lives 3 to 5 seconds (1 to 2 in the scene "1000", the
// densest level) and takes itself off the field's list of live fragments when destroyed.

#include "game/foundation/Mono.h"

class Xisa : public Mono {
    TUMBLET_COMPONENT(Xisa)

protected:
    void onStart() override;
    void onDestroy() override;
};
