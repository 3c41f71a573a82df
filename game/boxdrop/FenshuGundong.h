#pragma once
// FenshuGundong: the score display of the result panel. Each time it is shown it rolls its label up
// from 0 to the current score (GameTools::tiaoZi, in the device's number format).

#include "game/foundation/Mono.h"

namespace tumblet {
class Text;
}

class FenshuGundong : public Mono {
    TUMBLET_COMPONENT(FenshuGundong)

    /// The label that shows the score.
    tumblet::Ref<tumblet::Text> txt;

protected:
    void onEnable() override;
};
