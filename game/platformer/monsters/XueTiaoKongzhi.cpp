/*
 * Projects the owner's world position through the main camera into the canvas's local units and
 * keeps a copied health bar there. The start step stores the copy in xuetiaoGo, and both the
 * placement in each physics step and the fill update reach the bar through that reference.
 */
#include "game/platformer/monsters/XueTiaoKongzhi.h"

#include "engine/core/SceneManager.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "game/platformer/monsters/XuetiaoManager.h"

using namespace tumblet;

TUMBLET_REFLECT(XueTiaoKongzhi) {
    t.base<Mono>();
    t.field("canvas", &XueTiaoKongzhi::canvas);
    t.field("xuetiao", &XueTiaoKongzhi::xuetiao).required();
    t.field("xuetiaoGo", &XueTiaoKongzhi::xuetiaoGo);
    t.field("weizhi", &XueTiaoKongzhi::weizhi);
    t.field("xiaozhunX", &XueTiaoKongzhi::xiaozhunX);
    t.field("xiaozhunY", &XueTiaoKongzhi::xiaozhunY);
    t.method("gennerXuetiao", &XueTiaoKongzhi::gennerXuetiao);
    t.method("upadteXuetiaoWz", &XueTiaoKongzhi::upadteXuetiaoWz);
    t.method("updateJIndutiao", &XueTiaoKongzhi::updateJIndutiao);
}

void XueTiaoKongzhi::onStart() {
    Mono::onStart();
    gennerXuetiao();
}

void XueTiaoKongzhi::onFixedUpdate() {
    Mono::onFixedUpdate();
    upadteXuetiaoWz();
}

Vec3 XueTiaoKongzhi::ownerOnCanvas() const {
    // The canvas's world units are screen pixels, so its inverse transform turns the owner's screen
    // point into reference pixels of the bar's parent, whatever the window size.
    const Vec3 screen = Ref<Camera>(Camera::main())->worldToScreenPoint(transform().position());
    return canvas->inverseTransformPoint({screen.x, screen.y, 0});
}

// Each call makes another bar and points xuetiaoGo at it, so from then on only the newest one is
// moved and filled.
void XueTiaoKongzhi::gennerXuetiao() {
    weizhi = ownerOnCanvas();
    GameObject& bar = instantiate(xuetiao, &*canvas);
    xuetiaoGo = Ref<GameObject>(&bar);
    Ref<XuetiaoManager> manager(bar.getComponent<XuetiaoManager>());
    manager->transform().setLocalPosition({weizhi.x, weizhi.y, 0});
}

void XueTiaoKongzhi::upadteXuetiaoWz() {
    const Vec3 at = ownerOnCanvas();
    // The correction is subtracted, so negative values move the bar right and up: an owner at
    // (100, 50) with a correction of (0, -80) puts the bar at (100, 130).
    weizhi = {at.x - xiaozhunX, at.y - xiaozhunY, at.z};
    xuetiaoGo->transform().setLocalPosition({weizhi.x, weizhi.y, 0});
}

void XueTiaoKongzhi::updateJIndutiao(float jindu) {
    Ref<XuetiaoManager> manager(xuetiaoGo->getComponent<XuetiaoManager>());
    manager->xuetiao->setFillAmount(jindu);
}
