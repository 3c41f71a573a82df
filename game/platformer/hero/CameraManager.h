#pragma once
// CameraManager: the side-view camera. Each frame its object covers the fraction `speed` of the way
// to the follow target's position plus (x, y), keeping its own z; V zooms out and X zooms in, in
// ten steps of `juli` one `suofangsudu` apart (scaled time). The orthographic size stays within
// [minSize, maxSize], so that repeated presses cannot turn the view inside out.
//
// Put it on the main camera's object: the follow moves its own object, the zoom acts on the main
// camera.

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class Transform;
}

class CameraManager : public Mono {
    TUMBLET_COMPONENT(CameraManager)

    /// The follow target; unset: no follow and no zoom keys.
    tumblet::Ref<tumblet::Transform> trgger;
    /// The hero, the target huigui returns to.
    tumblet::Ref<tumblet::Transform> player;
    /// Offset of the camera's goal from the target.
    float x = 0.1f;
    float y = 0.1f;
    /// Fraction of the remaining distance covered each frame (clamped to 0..1).
    float speed = 1;
    /// Seconds (scaled time) between two zoom steps.
    float suofangsudu = 0.03f;
    /// Change of the orthographic size per zoom step.
    float juli = 1;
    /// Bounds of the orthographic size that the zoom keeps to.
    float minSize = 0.5f;
    float maxSize = 100;
    /// The live camera behaviour, set on creation.
    static inline tumblet::Ref<CameraManager> instance;

    /// Follows `ts` from now on.
    void setTrigger(tumblet::Ref<tumblet::Transform> ts);
    /// Follows the hero again.
    void huigui();
    /// Starts a zoom out (larger orthographic size) / in (smaller).
    void fangda();
    void suoxiao();

protected:
    void onCreate() override;
    void onUpdate() override;

private:
    tumblet::Routine fangdaXc(float time);
    tumblet::Routine suoxiaoXc(float time);
    /// Adds `delta` to the main camera's orthographic size, within the bounds.
    void zoomBy(float delta) const;
};
