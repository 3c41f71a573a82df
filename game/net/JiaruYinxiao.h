#pragma once
// JiaruYinxiao: plays a chime when this game joins the online room and each time another player
// comes in, from the room's player list as the room service last heard it.

#include "game/foundation/Mono.h"

namespace tumblet {
class AudioSource;
}

namespace tumblet::net {

class JiaruYinxiao : public Mono {
    TUMBLET_COMPONENT(JiaruYinxiao)

    /// The join chime.
    tumblet::Ref<tumblet::AudioSource> sound;

protected:
    void onUpdate() override;

private:
    std::size_t m_players = 0;
};

}  // namespace tumblet::net
