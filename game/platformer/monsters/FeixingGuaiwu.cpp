/*
 * Steers a flying monster from onFixedUpdate, which picks one of chase, patrol or hold in each
 * physics step. GuaiwuJiance sets isZuizhong to start and end the chase, while isZuizongGuo marks
 * a patrol under way. Ending a chase leads through a hold before patrol resumes.
 */
#include "game/platformer/monsters/FeixingGuaiwu.h"

#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/GameTools.h"
#include "game/platformer/monsters/GuaiwuAn.h"

#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(FeixingGuaiwu) {
    t.base<GuaiwuJilei>();
    t.readOnly("zhujueWz", [](const FeixingGuaiwu& f) { return f.zhujueWz; });
    t.field("chushidian", &FeixingGuaiwu::chushidian);
    t.readOnly("tingdun", [](const FeixingGuaiwu& f) { return f.tingdun; });
    t.readOnly("time", [](const FeixingGuaiwu& f) { return f.time; });
    t.readOnly("isZuizongGuo", [](const FeixingGuaiwu& f) { return f.isZuizongGuo; });
    t.readOnly("xunluodian", [](const FeixingGuaiwu& f) { return f.xunluodian; });
    t.method("zuizhongDiren", &FeixingGuaiwu::zuizhongDiren);
    t.method("xunluo", &FeixingGuaiwu::xunluo);
}

void FeixingGuaiwu::onCreate() {
    GuaiwuJilei::onCreate();
    instance = Ref<FeixingGuaiwu>(this);
}

void FeixingGuaiwu::onStart() {
    GuaiwuJilei::onStart();
    chushidian = transform().localPosition();
    const int a = Random::range(-3, 3);
    const int b = Random::range(-3, 3);
    // The offsets are whole numbers from home: with home x at 10 and a at -3, the point's x is 7.
    xunluodian = {chushidian.x + a, chushidian.y + b};
}

void FeixingGuaiwu::xunluo() {
    const Vec3 here = transform().localPosition();
    face(xunluodian.x - here.x);
    // Both axes must be within 0.3 to count as arrival. Only the zuoyou mode then draws a new
    // point, measured from home so that patrols do not drift away; other modes stay near the
    // current one.
    if (std::fabs(xunluodian.x - here.x) < 0.3f && std::fabs(xunluodian.y - here.y) < 0.3f) {
        if (xingwei == MoshiMeiju::zuoyou) {
            const int a = Random::range(-5, 5);
            const int b = Random::range(-5, 5);
            xunluodian = {chushidian.x + a, chushidian.y + b};
        }
        return;
    }
    GameTools::instances().moveTigger(gameObject(), Vec3{xunluodian.x, xunluodian.y, 0}, speed, false);
}

void FeixingGuaiwu::zuizhongDiren() {
    Ref<GameObject> hero = findObject("PlayerSp2");
    const Vec3 heroAt = hero->transform().localPosition();
    zhujueWz = {heroAt.x, heroAt.y + 1, 0};
    // An attacking monster stops advancing but still turns to the hero below.
    if (!isAtk) GameTools::instances().moveTigger(gameObject(), zhujueWz, speed * 1.3f, false);
    // Measured after the move, so the attack check uses the position just reached.
    const float dx = zhujueWz.x - transform().localPosition().x;
    face(dx);
    // Each monster asks its own animation triggers: the class-wide one is only the last created,
    // and with several monsters the wrong one would attack.
    if (std::fabs(dx) <= 0.6f) Ref<GuaiwuAn>(gameObject().getComponent<GuaiwuAn>())->playAtk();
}

void FeixingGuaiwu::onFixedUpdate() {
    GuaiwuJilei::onFixedUpdate();
    if (shouji) return;
    if (isZuizhong) {
        zuizhongDiren();
        // Cleared in every chase step so that losing the hero leads to the hold, not straight back
        // to patrol.
        isZuizongGuo = false;
        return;
    }
    if (isZuizongGuo) {
        xunluo();
        return;
    }
    // At 0.02 s per step, tingdun goes from 2 to 1 after 50 steps and to 0 after 100; step 101
    // starts the patrol. A chase or hit leaves both counters as they are, so an interrupted hold
    // resumes with what was left.
    if (tingdun >= 1) {
        time -= Time::deltaTime();
        // Fifty steps of 0.02 s leave a float residue of about 2e-8: count that as run out, so a
        // unit lasts its second and not one step more.
        if (time <= 1e-6f) {
            tingdun -= 1;
            time = 1;
        }
        return;
    }
    isZuizongGuo = true;
    // Refilled now for the hold that follows the next chase.
    tingdun = 2;
    xunluo();
}
