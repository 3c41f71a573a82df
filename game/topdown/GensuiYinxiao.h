#pragma once
// GensuiYinxiao: plays a sound each time the chain of followers grows (a follower the character
// touched has joined it). It only reads the character's follower list, counting its live entries,
// so a follower destroyed and one joining in the same frame leave the count alone.

#include "game/foundation/Mono.h"

namespace tumblet {
class AudioSource;
}
class PlayerWeibaManager;

class GensuiYinxiao : public Mono {
    TUMBLET_COMPONENT(GensuiYinxiao)

    /// The character's follower list.
    tumblet::Ref<PlayerWeibaManager> weiba;
    /// The sound played for each new follower.
    tumblet::Ref<tumblet::AudioSource> sound;

protected:
    void onUpdate() override;

private:
    int m_count = 0;
};
