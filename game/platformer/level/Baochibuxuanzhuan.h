#pragma once
// Baochibuxuanzhuan: turns a picture each frame, about its own axes, by Euler angles taken from
// another object's local rotation: (x, y, -x) degrees, where x and y are the first two components
// of that rotation as a unit quaternion. The turn adds up from frame to frame; a parent turned only
// about the view axis leaves the picture as it is.

#include "engine/core/GameObject.h"
#include "game/foundation/Mono.h"

class Baochibuxuanzhuan : public Mono {
    TUMBLET_COMPONENT(Baochibuxuanzhuan)

    /// The object whose local rotation is read, and the picture that is turned.
    tumblet::Ref<tumblet::GameObject> fulei;
    tumblet::Ref<tumblet::GameObject> xuanzhuantu;

protected:
    void onUpdate() override;
};
