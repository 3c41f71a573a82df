/*
 * Publishes itself as the shared sound list when it is created, so that other components can reach
 * an entry by its index through the static instance.
 */
#include "game/boxdrop/BofangYinxiao.h"

#include "engine/audio/AudioSource.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(BofangYinxiao) {
    t.base<Mono>();
    t.field("yinxiao", &BofangYinxiao::yinxiao);
    t.method("PlayerYx", &BofangYinxiao::PlayerYx);
}

void BofangYinxiao::onCreate() {
    Mono::onCreate();
    instance = Ref<BofangYinxiao>(this);
}

void BofangYinxiao::PlayerYx(int i) { yinxiao[i]->play(); }
