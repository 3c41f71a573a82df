#pragma once
// ShengchengXIsa: bursts a struck box. It plays the smash sound, spawns 5 to 9 fragments beside the
// box (none while 120 or more are alive) and, one time in about ten, drops a power-up.

#include "engine/assets/Template.h"
#include "engine/core/List.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class Transform;
}

class ShengchengXIsa : public Mono {
    TUMBLET_COMPONENT(ShengchengXIsa)

    static inline tumblet::Ref<ShengchengXIsa> instance;

    /// The fragment template (carries an Xisa).
    tumblet::Template xisa;
    /// The power-up templates (each carries a BuffMsg); may be empty.
    tumblet::List<tumblet::Template> buffList;

    /// A burst starts only while fewer live fragments than this exist.
    static constexpr int kFragmentCap = 120;

    /// Bursts the box whose transform is `pos`.
    void shengc(tumblet::Transform& pos);

protected:
    void onCreate() override;
};
