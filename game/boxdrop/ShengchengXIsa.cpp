/*
 * Bursts a box into fragments that are counted in one shared list, BoxShengcheng's xisa: shengc
 * appends each piece and Xisa removes it on destruction.
 */
#include "game/boxdrop/ShengchengXIsa.h"

#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/boxdrop/BoxPlayer.h"
#include "game/boxdrop/BoxShengcheng.h"

using namespace tumblet;

TUMBLET_REFLECT(ShengchengXIsa) {
    t.base<Mono>();
    t.field("xisa", &ShengchengXIsa::xisa);
    t.field("buffList", &ShengchengXIsa::buffList);
}

void ShengchengXIsa::onCreate() {
    Mono::onCreate();
    instance = Ref<ShengchengXIsa>(this);
}

void ShengchengXIsa::shengc(Transform& pos) {
    BoxPlayer::instance->jisuiPlay();

    List<Ref<GameObject>>& live = BoxShengcheng::instance->xisa;
    // The cap is tested once per burst, not per piece: a burst begun at 119 may end at 128.
    if (live.count() < kFragmentCap) {
        // A fresh draw in [5, 10) before every spawn: at least 5 fragments, never more than 9.
        int spawned = 0;
        // Redrawing makes the counts uneven: at 5 pieces one draw in five stops the loop, at 6 two
        // in five, so 9 is the rarest result.
        while (spawned < Random::range(5, 10)) {
            const Vec3 at = pos.position();
            const float dx = Random::range(0.1f, 0.3f);
            const float dy = Random::range(0.1f, 0.3f);
            GameObject& piece = instantiate(xisa, Vec3{at.x + dx, at.y + dy, at.z}, Quat::identity());
            live.add(Ref<GameObject>(piece));
            ++spawned;
        }
    }

    // The roll is 0 to 100, and 91 to 100 are ten of its 101 values.
    const int roll = Random::range(0, 101);
    if (roll >= 91 && buffList.count() > 0) {
        const int which = Random::range(0, buffList.count());
        instantiate(buffList[which], pos.position(), Quat::identity());
    }
}
