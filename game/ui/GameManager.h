#pragma once
// GameManager: one per scene. It spawns short-lived error notices under `parent` from the template
// `go`, and opens or closes panel pairs (GoJiLEI). Reached through `instance`, which it sets on its
// first frame, so other objects may use it from their per-frame code.

#include "engine/assets/Template.h"
#include "engine/core/Transform.h"
#include "game/foundation/Mono.h"
#include "game/ui/GoJiLEI.h"

#include <string>

class GameManager : public Mono {
    TUMBLET_COMPONENT(GameManager)

    /// The last GameManager that had its first frame; never cleared.
    static inline tumblet::Ref<GameManager> instance;

    /// Where notices are placed: each becomes its child.
    tumblet::Ref<tumblet::Transform> parent;
    /// The notice template; it must carry an ErrorContorl.
    tumblet::Template go;

    /// Spawns one notice under `parent` showing `msg`. Several calls show several notices at once.
    void GenterError(std::string msg);
    /// Does what the pair's own Open does.
    void OpenPlant(tumblet::Ref<GoJiLEI> jilei);
    /// Does what the pair's own Close does.
    void ClosePlant(tumblet::Ref<GoJiLEI> jilei);

protected:
    void onStart() override;
    void onUpdate() override;
};
