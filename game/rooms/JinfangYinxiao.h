#pragma once
// JinfangYinxiao: plays the door sound when the character walks through a doorway into another room,
// which the rooms show by giving the follow camera a new room to aim at. The first half second of a
// map is quiet: the character starting inside the first room is not a walk through a door.

#include "game/foundation/Mono.h"

namespace tumblet {
class AudioSource;
class Transform;
}  // namespace tumblet

class JinfangYinxiao : public Mono {
    TUMBLET_COMPONENT(JinfangYinxiao)

    /// The door sound.
    tumblet::Ref<tumblet::AudioSource> sound;
    /// Seconds after the scene starts during which a new room plays nothing.
    float quietStart = 0.5f;

protected:
    void onStart() override;
    void onLateUpdate() override;

private:
    const tumblet::Transform* m_room = nullptr;
    float m_since = 0;
};
