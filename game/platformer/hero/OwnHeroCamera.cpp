#include "game/platformer/hero/OwnHeroCamera.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/platformer/hero/CameraManager.h"
#include "game/platformer/hero/PlayerContorl.h"

using namespace tumblet;

TUMBLET_REFLECT(OwnHeroCamera) {
    t.base<Mono>();
    t.field("camera", &OwnHeroCamera::camera).required();
}

void OwnHeroCamera::onUpdate() {
    Mono::onUpdate();
    CameraManager& follow = *camera;
    if (follow.player) return;
    PlayerContorl* hero = PlayerContorl::instance.get();
    if (!hero) return;
    follow.player = Ref<Transform>(&hero->transform());
    // A trigger zone may have taken the camera meanwhile; it returns to the hero through huigui.
    if (!follow.trgger) follow.trgger = follow.player;
}
