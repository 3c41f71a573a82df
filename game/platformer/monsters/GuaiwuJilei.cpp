#include "game/platformer/monsters/GuaiwuJilei.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/PlayerTools.h"

using namespace tumblet;

TUMBLET_REFLECT(GuaiwuJilei) {
    t.base<Mono>();
    t.field("life", &GuaiwuJilei::life);
    t.field("lifeMax", &GuaiwuJilei::lifeMax);
    t.field("atk", &GuaiwuJilei::atk);
    t.field("speed", &GuaiwuJilei::speed);
    t.field("isZuizhong", &GuaiwuJilei::isZuizhong);
    t.field("isAtk", &GuaiwuJilei::isAtk);
    t.field("xingwei", &GuaiwuJilei::xingwei);
    t.field("shouji", &GuaiwuJilei::shouji);
    t.field("gangti", &GuaiwuJilei::gangti).required();
    t.readOnly("info", [](const GuaiwuJilei& g) { return g.m_infoTime; });
    t.field("an", &GuaiwuJilei::an).required();
    t.method("setTrueAtk", &GuaiwuJilei::setTrueAtk);
    t.method("setFlaseAtk", &GuaiwuJilei::setFlaseAtk);
    t.method("setTrueShouji", &GuaiwuJilei::setTrueShouji);
    t.method("setFlaseShouji", &GuaiwuJilei::setFlaseShouji);
}

void GuaiwuJilei::onUpdate() {
    Mono::onUpdate();
    const Animator& animator = *an;
    m_infoState = animator.currentStateName();
    m_infoTime = animator.normalizedTime();
    // Per-frame hooks run before the controllers, so in the frame of a hit the state read is still
    // the previous one: release only while the hit state itself is current.
    if (shouji && m_infoState == kHitState && m_infoTime >= 0.6f) shouji = false;
}

void GuaiwuJilei::face(float side) {
    Transform& t = transform();
    const Vec3 s = t.localScale();
    t.setLocalScale({side >= 0 ? kScale : -kScale, kScale, s.z});
}

void GuaiwuJilei::getHit(bool isLr, float li) {
    face(isLr ? -1.0f : 1.0f);
    shouji = true;
    // A hit cuts the attack short before its closing event: without this the monster would read
    // as attacking for good and never chase or attack again.
    isAtk = false;
    PlayerTools::getInstance().ZengjiaXFoce(*gangti, li);
    an->setTrigger("shouji");
}
