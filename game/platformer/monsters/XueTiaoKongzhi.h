#pragma once
// XueTiaoKongzhi: the health bar of its owner (a monster or the hero). On its first frame it copies
// the bar template under `canvas`; each physics step it keeps the bar at the owner's place on
// screen; updateJIndutiao sets the bar's fill.
//
// The owner's screen point is turned into the local units of `canvas` (reference pixels), and
// (xiaozhunX, xiaozhunY) is subtracted from it there, as an offset in reference pixels: (0, -80)
// puts the bar 80 reference pixels above its owner on every window size. The first placement, on
// the first frame, applies no offset.

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/foundation/Mono.h"

class XueTiaoKongzhi : public Mono {
    TUMBLET_COMPONENT(XueTiaoKongzhi)

    /// The UI parent under which the bar is copied; must be set.
    tumblet::Ref<tumblet::Transform> canvas;
    /// The bar template (carries a XuetiaoManager); must be set.
    tumblet::Template xuetiao;
    /// The bar, copied on the first frame.
    tumblet::Ref<tumblet::GameObject> xuetiaoGo;
    /// The bar's last computed local position.
    tumblet::Vec3 weizhi{0, 0, 0};
    /// The offset subtracted from the owner's place, reference pixels.
    float xiaozhunX = -800;
    float xiaozhunY = -450;

    /// Copies the bar and places it at the owner (no offset).
    void gennerXuetiao();
    /// Places the bar at the owner, offset by the correction.
    void upadteXuetiaoWz();
    /// Sets the bar's fill to `jindu` (clamped to 0..1 by the image).
    void updateJIndutiao(float jindu);

protected:
    void onStart() override;
    void onFixedUpdate() override;

private:
    /// The owner's position in the local units of `canvas`.
    tumblet::Vec3 ownerOnCanvas() const;
};
