/*
 * Watches the animator's entry count rather than the state name, which is how entering the same
 * state again is noticed.
 */
#include "game/net/DonghuaYinxiao.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/net/NetworkView.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet::net {

TUMBLET_REFLECT(DonghuaYinxiao) {
    t.base<Mono>();
    t.field("animator", &DonghuaYinxiao::animator);
    t.field("states", &DonghuaYinxiao::states);
    t.field("sounds", &DonghuaYinxiao::sounds);
}

void DonghuaYinxiao::onStart() {
    Mono::onStart();
    // Takes the count at start as the baseline, so entries made before it stay silent.
    if (animator) m_entries = animator->stateEntries();
}

void DonghuaYinxiao::onLateUpdate() {
    if (!animator) return;
    const unsigned entries = animator->stateEntries();
    if (entries == m_entries) return;
    // Stored before the ownership test, so a copy that is not ours still keeps its count current.
    m_entries = entries;
    const NetworkView* view = gameObject().getComponent<NetworkView>();
    if (view && !view->isMine()) return;
    const std::string& state = animator->currentStateName();
    // Entries without a partner in the other list are ignored.
    for (std::size_t i = 0; i < states.size() && i < sounds.size(); ++i)
        if (states[i] == state && sounds[i]) sounds[i]->play();
}

}  // namespace tumblet::net
