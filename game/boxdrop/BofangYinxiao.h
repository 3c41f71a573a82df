#pragma once
// BofangYinxiao: the level's list of sound effects, played by index; entry 0 is the sound of placing
// a box.

#include "engine/core/List.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class AudioSource;
}

class BofangYinxiao : public Mono {
    TUMBLET_COMPONENT(BofangYinxiao)

    static inline tumblet::Ref<BofangYinxiao> instance;

    tumblet::List<tumblet::Ref<tumblet::AudioSource>> yinxiao;

    /// Plays sound `i`; an index outside the list is an IndexOutOfRangeError for this call.
    void PlayerYx(int i);

protected:
    void onCreate() override;
};
