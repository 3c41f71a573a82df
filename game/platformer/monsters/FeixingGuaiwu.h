#pragma once
// FeixingGuaiwu: the flying monster. Each physics step it decides afresh, in this order: frozen
// while hit; chasing while the hero is in its detection area (towards a point one unit above the
// hero, asking for an attack when within 0.6 in x); otherwise holding still for `tingdun` whole
// seconds; then patrolling from one random grid point to the next around its home point. It moves
// by interpolating its local position; the hero's and its own local positions are taken as one
// space (both at the root of the scene).

#include "game/platformer/monsters/GuaiwuJilei.h"

class FeixingGuaiwu : public GuaiwuJilei {
    TUMBLET_COMPONENT(FeixingGuaiwu)

    /// The home point: the monster's own local position, taken on its first frame.
    tumblet::Vec3 chushidian{0, 0, 0};
    /// The last flying monster created.
    static inline tumblet::Ref<FeixingGuaiwu> instance;

    /// One chase step towards the hero "PlayerSp2".
    void zuizhongDiren();
    /// One patrol step towards the patrol point.
    void xunluo();

    /// Private state, read-only for tests and dumps.
    tumblet::Vec3 zhujueWzValue() const { return zhujueWz; }
    int tingdunValue() const { return tingdun; }
    float timeValue() const { return time; }
    bool isZuizongGuoValue() const { return isZuizongGuo; }
    tumblet::Vec2 xunluodianValue() const { return xunluodian; }
    void setXunluodian(tumblet::Vec2 p) { xunluodian = p; }

protected:
    void onCreate() override;
    void onStart() override;
    void onFixedUpdate() override;

private:
    tumblet::Vec3 zhujueWz{0, 0, 0};
    int tingdun = 2;
    float time = 1;
    bool isZuizongGuo = false;
    tumblet::Vec2 xunluodian{0, 0};
};
