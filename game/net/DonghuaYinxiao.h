#pragma once
// DonghuaYinxiao: plays a sound when an animator enters a state: `states[i]` entered (again, too)
// plays `sounds[i]`. On a networked copy only its owner's machine plays, so a room of four does not
// hear every hero four times over. The online hero plays its jump and swing sounds this way,
// without touching the hero's own behaviours.

#include "game/foundation/Mono.h"

#include <string>
#include <vector>

namespace tumblet {
class Animator;
class AudioSource;
}  // namespace tumblet

namespace tumblet::net {

class DonghuaYinxiao : public Mono {
    TUMBLET_COMPONENT(DonghuaYinxiao)

    tumblet::Ref<tumblet::Animator> animator;
    std::vector<std::string> states;
    std::vector<tumblet::Ref<tumblet::AudioSource>> sounds;

protected:
    void onStart() override;
    void onLateUpdate() override;

private:
    unsigned m_entries = 0;
};

}  // namespace tumblet::net
