#pragma once
// OwnHeroCamera: for a scene whose hero is spawned at run time (the online room), where the follow
// camera cannot name the hero in the scene file. Each frame, until the camera has a hero, it hands
// the live hero (PlayerContorl::instance, which is never a copy that another player owns) to the
// follow camera `camera` as both its hero and its target: the camera follows this player's own copy.
//
// Put it on the camera's object before the CameraManager, so that the follow starts the frame the
// hero appears.

#include "engine/core/Object.h"
#include "game/foundation/Mono.h"

class CameraManager;

class OwnHeroCamera : public Mono {
    TUMBLET_COMPONENT(OwnHeroCamera)

    /// The follow camera to hand the hero to. Must be set. Default: empty.
    tumblet::Ref<CameraManager> camera;

protected:
    void onUpdate() override;
};
