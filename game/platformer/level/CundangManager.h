#pragma once
// CundangManager: the level's replay service, kept across scene loads and reached through its
// class-wide `instance`. `rePlay` loads the scene `changjingName`; `getCundang` returns `v2`.
//
// Only one is ever kept: a level that loads while one is kept hands its author's values
// (`changjingName`, `v2`) to the kept one and destroys its own copy, so repeated deaths and reloads
// never pile up kept objects, and `instance` is always the live one.

#include "engine/core/Math.h"
#include "game/foundation/Mono.h"

#include <string>

class CundangManager : public Mono {
    TUMBLET_COMPONENT(CundangManager)

    /// The position getCundang returns.
    tumblet::Vec3 v2{0, 0, 0};
    /// The scene rePlay loads.
    std::string changjingName;
    /// The kept manager.
    static inline tumblet::Ref<CundangManager> instance;

    tumblet::Vec3 getCundang() { return v2; }
    /// Loads the scene `changjingName`.
    void rePlay();
    /// rePlay of the kept manager (what buttons and level exits call, so that they never reach a
    /// copy that has just handed over and gone).
    void rePlayKept();

protected:
    void onCreate() override;
};
