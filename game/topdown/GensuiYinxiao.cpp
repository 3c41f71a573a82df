/*
 * Compares the number of live followers with the previous frame's and plays the sound on a rise;
 * several joins in one frame give one play, and a drop is only recorded.
 */
#include "game/topdown/GensuiYinxiao.h"

#include "engine/audio/AudioSource.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/platformer/hero/PlayerWeibaManager.h"

using namespace tumblet;

TUMBLET_REFLECT(GensuiYinxiao) {
    t.base<Mono>();
    t.field("weiba", &GensuiYinxiao::weiba);
    t.field("sound", &GensuiYinxiao::sound);
}

void GensuiYinxiao::onUpdate() {
    Mono::onUpdate();
    if (!weiba) return;
    int live = 0;
    for (const Ref<GameObject>& f : weiba->weibaList)
        if (f) ++live;
    if (live > m_count && sound) sound->play();
    m_count = live;
}
