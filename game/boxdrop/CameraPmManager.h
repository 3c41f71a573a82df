#pragma once
// CameraPmManager: the follow camera. Each frame it moves its object towards the target's x and y
// (keeping its own z) by at most `speed` x frame time, stopping on the point without overshooting.

#include "engine/core/Transform.h"
#include "game/foundation/Mono.h"

#include <utility>

class CameraPmManager : public Mono {
    TUMBLET_COMPONENT(CameraPmManager)

    static inline tumblet::Ref<CameraPmManager> instance;

    /// What the camera moves towards; empty: the camera stays.
    tumblet::Ref<tumblet::Transform> mubiao;
    /// World units per second.
    float speed = 1;

    /// Sets the target (empty: the camera stays).
    void setMubiao(tumblet::Ref<tumblet::Transform> target) { mubiao = std::move(target); }

protected:
    void onCreate() override;
    void onUpdate() override;
};
