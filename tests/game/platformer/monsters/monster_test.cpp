// Monsters: the flying monster's decision order (hit, chase, hold, patrol), the hold that resumes
// with what was left, patrol points and modes, the chase fraction and attack range, attacks asked
// of each monster's own triggers, hits (during an attack too) from both facings, health bars on two
// window sizes, and the hero's contact damage and death.

#include "tests/support/EngineTest.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/platformer/hero/PlayerAnimatornContorl.h"
#include "game/platformer/hero/PlayerAtkSceneManager.h"
#include "game/platformer/hero/PlayerContorl.h"
#include "game/platformer/hero/PlayerJibenManager.h"
#include "game/platformer/hero/WepenManager.h"
#include "game/platformer/monsters/FeixingGuaiwu.h"
#include "game/platformer/monsters/GuaiwuAn.h"
#include "game/platformer/monsters/GuaiwuJiance.h"
#include "game/platformer/monsters/GuaiwuJibai.h"
#include "game/platformer/monsters/GuaiwuShouji.h"
#include "game/platformer/monsters/XueTiaoKongzhi.h"
#include "game/platformer/monsters/XuetiaoManager.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using namespace tumblet;

/// A monster's controller: "fly" loops; "atk1" and "atk2" set and clear isAtk by events; the
/// trigger "shouji" leads to the hit state "shouji" from anywhere.
constexpr const char* kMonsterController = R"({
    "parameters": [{"name": "atk1", "type": "trigger"}, {"name": "atk2", "type": "trigger"}, {"name": "shouji", "type": "trigger"}],
    "states": [
        {"name": "fly", "clip": "fly"},
        {"name": "atk1", "clip": "atk", "transitions": [{"to": "fly", "exitTime": 1}]},
        {"name": "atk2", "clip": "atk", "transitions": [{"to": "fly", "exitTime": 1}]},
        {"name": "shouji", "clip": "hit", "transitions": [{"to": "fly", "exitTime": 1}]}],
    "anyState": [
        {"to": "shouji", "conditions": [{"parameter": "shouji"}]},
        {"to": "atk1", "conditions": [{"parameter": "atk1"}]},
        {"to": "atk2", "conditions": [{"parameter": "atk2"}]}],
    "clips": {
        "fly": {"length": 0.5, "loop": true},
        "atk": {"length": 0.5, "events": [{"time": 0, "method": "setTrueAtk"}, {"time": 0.5, "method": "setFlaseAtk"}]},
        "hit": {"length": 0.5}}
})";

// Base fixture: a camera, the hit effect object and a hero parked at x = -20, away from the
// monsters, which each test builds with monster(). Many tests call a monster's methods or set its
// flags directly, so one decision can be checked without waiting for the situation that leads to
// it.
class MonsterTest : public test::EngineTest {
protected:
    // The controller is parsed once per test and shared by all monsters of that test. The closing
    // frame brings the clock to 0.02 s, which is why times measured later are one step above the
    // plain sum.
    void SetUp() override {
        EngineTest::SetUp();
        controller = AnimatorController::fromJson(nlohmann::json::parse(kMonsterController), "monster-test", "monster-test");
        GameObject& cam = engine->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 0, -10});
        cam.addComponent<Camera>().setOrthographicSize(5);
        engine->createObject("HitFx").addComponent<PlayerAtkSceneManager>();
        hero = &engine->createObject("PlayerSp2");
        hero->setTag("Player");
        hero->transform().setPosition({-20, 0, 0});
        auto& body = hero->addComponent<Rigidbody2D>();
        body.setBodyType(BodyType::Kinematic);
        heroControl = &hero->addComponent<PlayerContorl>();
        heroControl->rid = Ref<Rigidbody2D>(&body);
        hero->addComponent<PlayerAnimatornContorl>();
        frames(1);
    }

    // Builds a flying monster without gravity. The scale of 3 turns the 0.3 box into 0.9 world
    // units, and the sign of the x scale later shows the facing. The animator, the monster and its
    // GuaiwuAn are linked to each other here, so attack requests reach this monster's own
    // animator.
    FeixingGuaiwu& monster(const std::string& name, Vec3 at) {
        GameObject& g = engine->createObject(name);
        g.setTag("guaiwu");
        g.transform().setPosition(at);
        g.transform().setLocalScale({3, 3, 1});
        auto& body = g.addComponent<Rigidbody2D>();
        body.setGravityScale(0);
        g.addComponent<BoxCollider2D>().setSize({0.3f, 0.3f});
        auto& animator = g.addComponent<Animator>();
        auto& m = g.addComponent<FeixingGuaiwu>();
        m.gangti = Ref<Rigidbody2D>(&body);
        m.an = Ref<Animator>(&animator);
        auto& triggers = g.addComponent<GuaiwuAn>();
        triggers.an = m.an;
        triggers.guaiwu = Ref<GuaiwuJilei>(&m);
        animator.setController(controller);  // its events need the monster's methods in place
        return m;
    }
    // Steps of 0.02 s, so 50 steps are one second; the step counts in the tests rest on this.
    void steps(int n) { frames(n, 0.02); }
    // These monsters have no parent, so the local position is also the world position.
    Vec3 at(const GuaiwuJilei& m) const { return m.transform().localPosition(); }

    std::shared_ptr<const AnimatorController> controller;
    GameObject* hero = nullptr;
    PlayerContorl* heroControl = nullptr;
};

TEST_F(MonsterTest, AMonsterHoldsTwoSecondsThenPatrolsTheGridAroundItsHome) {
    FeixingGuaiwu& m = monster("M", {2, 3, 0});
    steps(1);
    const Vec2 first = m.xunluodianValue();
    // Subtracting the home position (2, 3) leaves the drawn offsets, which must be whole numbers
    // from -3 to 2.
    for (float v : {first.x - 2, first.y - 3}) {
        EXPECT_EQ(v, std::floor(v));  // whole offsets in [-3, 3)
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 3);
    }
    steps(97);  // 1.96 s of hold
    EXPECT_EQ(at(m), (Vec3{2, 3, 0}));
    EXPECT_FALSE(m.isZuizongGuoValue());
    // The hold runs out after 2 s (within a step of float rounding) and the patrol starts in the
    // next step; with speed 1 one patrol step lands on the point, the next finds it arrived.
    while (!m.isZuizongGuoValue() && engine->time().time < 2.1) steps(1);
    EXPECT_NEAR(engine->time().time, 2.04, 1e-6);  // created at 0.02: 100 steps of hold
    EXPECT_EQ(at(m), (Vec3{first.x, first.y, 0}));
    // Arrived: the next step draws a new point in the 10 x 10 square without moving.
    steps(1);
    EXPECT_EQ(at(m), (Vec3{first.x, first.y, 0}));
    // Points drawn after an arrival may lie further out than the first one: offsets from -5 up to,
    // but not including, 5 around the same home.
    const Vec2 next = m.xunluodianValue();
    EXPECT_GE(next.x - 2, -5);
    EXPECT_LT(next.x - 2, 5);
    // Turning flips only the x scale, so y keeps its 3.
    EXPECT_EQ(m.transform().localScale().y, 3);
}

TEST_F(MonsterTest, ArrivalIsWithinStrictlyPointThreeAndUpDownModeStays) {
    FeixingGuaiwu& m = monster("M", {0, 0, 0});
    m.xingwei = MoshiMeiju::shangxia;
    steps(1);
    struct Case {
        const char* name;
        Vec2 offset;
        bool arrived;
    } cases[] = {
        {"0.3 away in x is not there", {0.3f, 0}, false},
        {"0.29 in x and y is there", {0.29f, 0.29f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the point and the distance by hand and calls one patrol step. A monster
        // that has not arrived jumps onto the point, one that has arrived stays put. The second
        // case is about 0.41 away in a straight line and still counts as there, so the axes are
        // compared one by one.
        m.setXunluodian({5, 5});
        m.transform().setLocalPosition({5 - c.offset.x, 5 - c.offset.y, 0});
        m.xunluo();
        EXPECT_EQ(at(m) == (Vec3{5, 5, 0}), !c.arrived);  // speed 1: a move lands on the point
        EXPECT_EQ(m.xunluodianValue(), (Vec2{5, 5}));     // up-down mode keeps its point
    }
}

// The aim is the hero's position raised by 1: a hero at (4, -2) gives (4, -1). In these cases the
// fraction covered per call is 1.3 times the speed, so 0.5 gives 65% or x = 2.6, and 0.8 would
// give 104% and stops at x = 4.
TEST_F(MonsterTest, TheChaseAimsAboveTheHeroWithAClampedFractionAndAttacksWithinPointSix) {
    FeixingGuaiwu& m = monster("M", {0, 0, 0});
    steps(1);
    hero->transform().setPosition({4, -2, 0});
    struct Case {
        float speed;
        float expectedX;
    } cases[] = {{0.5f, 2.6f}, {0.8f, 4.0f}};
    for (const auto& c : cases) {
        // Every case starts from the origin, because the fraction applies to the distance still
        // left.
        m.transform().setLocalPosition({0, 0, 0});
        m.speed = c.speed;
        m.zuizhongDiren();
        EXPECT_NEAR(at(m).x, c.expectedX, 1e-5);  // 65% of the way; 104% is clamped to the point
    }
    m.an->resetTrigger("atk1");  // landing on the point asked for an attack: forget it
    m.an->resetTrigger("atk2");
    EXPECT_EQ(m.zhujueWzValue(), (Vec3{4, -1, 0}));
    EXPECT_NEAR(at(m).y, -1, 1e-5);

    m.isAtk = true;  // while attacking it only turns and tests the range
    // The aim point is (-1.61, 0), 0.61 to the left of the monster: just out of attack range, and
    // on the side that calls for a negative x scale.
    hero->transform().setPosition({-1.61f, -1, 0});
    m.transform().setLocalPosition({-1, 0, 0});
    auto* animator = m.an.get();
    m.zuizhongDiren();
    EXPECT_EQ(at(m), (Vec3{-1, 0, 0}));
    EXPECT_EQ(m.transform().localScale().x, -3);
    m.isAtk = false;
    // With speed 0 the call cannot close the gap, so the distance stays 0.61 and only the range
    // test decides.
    m.speed = 0;
    m.zuizhongDiren();  // 0.61 in x: no attack
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "fly");
    // Exactly 0.6 does attack, so this limit is inclusive, unlike the strict 0.3 of the patrol.
    hero->transform().setPosition({-1.6f, -1, 0});
    m.zuizhongDiren();  // 0.6: attack
    frames(1);
    EXPECT_THAT(animator->currentStateName(), testing::AnyOf("atk1", "atk2"));
}

TEST_F(MonsterTest, EachMonsterAttacksWithItsOwnAnimationAndNotWhileAttacking) {
    FeixingGuaiwu& near = monster("Near", {0, 0, 0});
    FeixingGuaiwu& far = monster("Far", {10, 0, 0});  // created last: the class-wide GuaiwuAn
    steps(1);
    // The hero stands 1 below the near monster, which puts the aim point right on it. Raising the
    // chase flag therefore leads to an attack in the next step.
    hero->transform().setPosition({0, -1, 0});
    near.isZuizhong = true;
    steps(1);
    EXPECT_THAT(near.an->currentStateName(), testing::AnyOf("atk1", "atk2"));
    EXPECT_EQ(far.an->currentStateName(), "fly");
    EXPECT_TRUE(near.isAtk);  // the attack's opening event
    // While it attacks, requests fire nothing.
    auto& triggers = *near.gameObject().getComponent<GuaiwuAn>();
    // isAtk is still set, so the request must leave both triggers unset; getBool shows whether a
    // trigger is pending.
    triggers.playAtk();
    EXPECT_FALSE(near.an->getBool("atk1") || near.an->getBool("atk2"));
}

// Of 400 requests about 200 should pick the first attack, with a standard deviation of 10, so the
// limits of 160 and 240 lie four deviations away. No frame runs in the loop: the animator consumes
// nothing, isAtk stays false, and both triggers are cleared by hand before the next request.
TEST_F(MonsterTest, AttackRequestsPickBothAttacksAboutEvenly) {
    FeixingGuaiwu& m = monster("M", {0, 0, 0});
    steps(1);
    auto& triggers = *m.gameObject().getComponent<GuaiwuAn>();
    int first = 0;
    for (int i = 0; i < 400; ++i) {
        triggers.playAtk();
        first += m.an->getBool("atk1") ? 1 : 0;
        m.an->resetTrigger("atk1");
        m.an->resetTrigger("atk2");
    }
    EXPECT_GT(first, 160);
    EXPECT_LT(first, 240);
}

TEST_F(MonsterTest, AHitFreezesTheMonsterEndsItsAttackAndIsReleasedByTheHitAnimation) {
    FeixingGuaiwu& m = monster("M", {0, 0, 0});
    steps(1);
    hero->transform().setPosition({0, -1, 0});
    m.isZuizhong = true;
    steps(1);
    ASSERT_TRUE(m.isAtk);
    m.getHit(true, 10);
    // The hit has to clear isAtk itself. The clip's closing event at 0.5 s would do it, but the
    // animator leaves the attack state before reaching that point.
    EXPECT_FALSE(m.isAtk);
    EXPECT_EQ(m.transform().localScale().x, -3);
    EXPECT_GT(m.gangti->velocity().x, 0);  // pushed towards +x
    // The frame of the hit still reads the attack state: that must not release it.
    steps(1);
    EXPECT_TRUE(m.shouji);
    EXPECT_EQ(m.an->currentStateName(), "shouji");
    const Vec3 frozenAt = at(m);
    // The push is taken away so that a change of position could come only from the monster's own
    // movement.
    m.gangti->setVelocity({0, 0});
    steps(10);  // 0.2 s: normalised 0.4 of the hit
    EXPECT_TRUE(m.shouji);
    EXPECT_EQ(at(m), frozenAt);
    // About 0.32 s of the 0.5 s clip have now passed, so the release comes between 0.4 and roughly
    // two thirds of it, not at its end.
    steps(6);
    EXPECT_FALSE(m.shouji);
}

TEST_F(MonsterTest, AChaseDuringAHoldLeavesWhatWasLeftOfIt) {
    FeixingGuaiwu& m = monster("M", {0, 0, 0});
    hero->transform().setPosition({0, 50, 0});
    steps(1);
    steps(30);  // 0.6 s into the first unit of the hold
    m.isZuizhong = true;
    steps(20);
    m.isZuizhong = false;
    // The chase carried the monster away towards the hero; it goes back to its home before the
    // hold resumes.
    m.transform().setLocalPosition({0, 0, 0});
    EXPECT_EQ(m.tingdunValue(), 2);
    steps(66);  // the rest of the hold is 1.38 s
    EXPECT_FALSE(m.isZuizongGuoValue());
    steps(5);
    EXPECT_TRUE(m.isZuizongGuoValue());
}

/// A canvas and a bar template for the health bars, and the weapon.
class HitTest : public MonsterTest {
protected:
    // The bar template is written before a bar asks for it by name. The weapon waits 5 above the
    // parked hero, where it touches nothing until strike() moves it. The hero has no hurt area in
    // this fixture, so contact damage needs a collider added by the test.
    void SetUp() override {
        MonsterTest::SetUp();
        writeAsset("templates/Bar.json", R"({"name": "Bar", "components": [
            {"type": "RectTransform", "sizeDelta": [100, 12]}, {"type": "Image"},
            {"type": "XuetiaoManager", "xuetiao": "Bar"}]})");
        GameObject& c = engine->createObject("Canvas");
        c.addComponent<Canvas>().referenceResolution = {1600, 900};
        c.addComponent<RectTransform>().sizeDelta = {1600, 900};
        canvas = &c;
        weapon = &engine->createObject("Weapon");
        weapon->setTag("wuqi");
        weapon->transform().setPosition({-20, 5, 0});
        weapon->addComponent<Rigidbody2D>().setBodyType(BodyType::Kinematic);
        auto& box = weapon->addComponent<BoxCollider2D>();
        box.setSize({0.5f, 0.5f});
        box.setIsTrigger(true);
        jiben = &hero->addComponent<PlayerJibenManager>();
        weapon->addComponent<WepenManager>().jibenMsg = Ref<PlayerJibenManager>(jiben);
        frames(1);
    }
    // Gives an owner a health bar on the shared canvas. The offset is in reference pixels and is
    // taken off the owner's place, so a y of -60 puts the bar 60 higher.
    XueTiaoKongzhi& barFor(GameObject& owner, Vec2 offset) {
        auto& bar = owner.addComponent<XueTiaoKongzhi>();
        bar.canvas = Ref<Transform>(&canvas->transform());
        bar.xuetiao = Template::named("Bar");
        bar.xiaozhunX = offset.x;
        bar.xiaozhunY = offset.y;
        return bar;
    }
    // The hit area is a child of the monster, so it moves with it, and the scale of 3 makes its
    // 0.4 box 1.2 units wide. The receiver ties a hit to both the monster's life and its bar.
    GuaiwuShouji& receiver(FeixingGuaiwu& m, XueTiaoKongzhi& bar) {
        GameObject& area = engine->createObject("HitArea", &m.transform());
        auto& box = area.addComponent<BoxCollider2D>();
        box.setSize({0.4f, 0.4f});
        box.setIsTrigger(true);
        auto& r = area.addComponent<GuaiwuShouji>();
        r.guaiwu = Ref<GuaiwuJilei>(&m);
        r.xuetiao = Ref<XueTiaoKongzhi>(&bar);
        return r;
    }
    /// The weapon in and out again; the hit-stop slows the steps meanwhile.
    void strike(Vec3 monsterAt) {
        // The weapon stays inside for several steps but counts as one hit of 10. It has to leave
        // again, or the next strike would not be a new entry.
        weapon->transform().setPosition(monsterAt);
        steps(8);
        weapon->transform().setPosition({-20, 5, 0});
        steps(8);
    }
    // Valid only once the bar object exists, so run at least one step after barFor() before
    // calling this.
    float fill(XueTiaoKongzhi& bar) { return bar.xuetiaoGo->getComponent<Image>()->fillAmount(); }
    GameObject* canvas = nullptr;
    GameObject* weapon = nullptr;
    PlayerJibenManager* jiben = nullptr;
};

// The sign of the hero's x scale gives the direction of the push: 1 pushes to +x and turns the
// monster to face back at the hero (-3), -1 does the opposite. A scale of 0 still costs 10 life,
// but gives no push and no hit state.
TEST_F(HitTest, AWeaponHitLowersLifeShowsItAndKnocksTheMonsterAwayFromTheHero) {
    struct Case {
        const char* name;
        float heroScale;
        float facing;
        float push;
    } cases[] = {
        {"a hero facing +x", 1, -3, 1},
        {"a hero facing -x", -1, 3, -1},
        {"a hero of scale 0: no knock-back", 0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeixingGuaiwu& m = monster("M", {3, 0, 0});
        XueTiaoKongzhi& bar = barFor(m.gameObject(), {0, -40});
        receiver(m, bar);
        steps(1);
        hero->transform().setLocalScale({c.heroScale, 1, 1});
        strike({3, 0, 0});
        EXPECT_FLOAT_EQ(m.life, 90);
        EXPECT_NEAR(fill(bar), 0.9f, 1e-6);
        EXPECT_EQ(m.transform().localScale().x, c.facing);
        EXPECT_EQ(m.shouji, c.push != 0);
        // The monster is removed and a frame run, so the next case's monster stands alone at the
        // same spot. The hero's controller is switched on again, so each case begins in the same
        // state whatever the strike did to it.
        engine->destroy(m.gameObject());
        frames(1);
        heroControl->setEnabled(true);
    }
}

TEST_F(HitTest, LifeFallsBelowZeroWithAnEmptyBarAndTheMonsterGoesOn) {
    FeixingGuaiwu& m = monster("M", {3, 0, 0});
    XueTiaoKongzhi& bar = barFor(m.gameObject(), {0, -40});
    receiver(m, bar);
    steps(1);
    // Twelve hits of 10 take a life of 100 to -20, while the bar's fill stops at 0. No GuaiwuJibai
    // is attached here, so an empty life alone does not take the monster out of play.
    for (int i = 0; i < 12; ++i) {
        // Strikes where the monster is now, since the knock-back of the hit before may have moved
        // it; zeroing the velocity keeps it from drifting on.
        strike(at(m));
        m.gangti->setVelocity({0, 0});
    }
    EXPECT_FLOAT_EQ(m.life, -20);
    EXPECT_EQ(fill(bar), 0);
    EXPECT_TRUE(m.isActiveAndEnabled());
}

TEST_F(HitTest, BarsSitAboveTheirOwnersOnEveryWindowSize) {
    // The first window has the size of the canvas reference, the second another shape: 1.5 times
    // as wide but only 1.2 times as high. A bar placed without the canvas scale would pass the
    // first and miss in the second.
    for (Vec2 window : {Vec2{1600, 900}, Vec2{2400, 1080}}) {
        SCOPED_TRACE(window.x);
        engine->setScreenSize(window);
        GameObject& owner = engine->createObject("Owner");
        owner.transform().setPosition({2, 1, 0});
        XueTiaoKongzhi& bar = barFor(owner, {0, -60});
        steps(2);
        // The bar's place on screen is the owner's, 60 reference pixels higher.
        const Vec3 ownerScreen = Camera::main()->worldToScreenPoint(owner.transform().position());
        const Vec3 barScreen = bar.xuetiaoGo->transform().position();
        const float scale = canvas->getComponent<Canvas>()->scaleFactor();
        EXPECT_NEAR(barScreen.x, ownerScreen.x, 0.5f);
        EXPECT_NEAR(barScreen.y, ownerScreen.y + 60 * scale, 0.5f);
        engine->destroy(owner);
        frames(1);
    }
}

// The scene holds the hero but no monsters; these are added in code. After the death reload
// nothing touches the hero, which is why its health can be compared with exactly 100.
TEST_F(HitTest, TwoMonstersWearTheHeroDownEachStepAndEmptyHealthIsADeath) {
    writeAsset("scenes/arena.json", R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
        {"name": "HitFx", "components": [{"type": "PlayerAtkSceneManager"}]},
        {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1600, 900]}, {"type": "RectTransform", "sizeDelta": [1600, 900]}]},
        {"name": "PlayerSp2", "tag": "Player", "components": [
            {"type": "Rigidbody2D", "bodyType": 1}, {"type": "PlayerAnimatornContorl"},
            {"type": "XueTiaoKongzhi", "canvas": "Canvas", "xuetiao": "Bar", "xiaozhunX": 0, "xiaozhunY": -60}],
         "children": [{"name": "Hurt", "components": [
            {"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true},
            {"type": "PlayerJibenManager", "xuetiao": "PlayerSp2"}]}]}]})");
    engine->loadSceneNow("arena");
    frames(1);
    auto& health = *engine->find("Hurt")->getComponent<PlayerJibenManager>();
    // Refs, because the reload destroys these objects and the test then checks that they are gone.
    Ref<GameObject> a(&monster("A", {0, 0, 0}).gameObject());
    Ref<GameObject> b(&monster("B", {0, 0.2f, 0}).gameObject());
    a->getComponent<FeixingGuaiwu>()->atk = 2;
    b->getComponent<FeixingGuaiwu>()->atk = 3;
    // Lets the contact begin first, so the four measured steps all count in full: 2 + 3 = 5 a
    // step, 20 in total.
    steps(2);
    const float before = health.xueliang;
    steps(4);
    EXPECT_FLOAT_EQ(before - health.xueliang, 4 * 5.0f);  // both monsters, every physics step
    Ref<GameObject> heroBefore(engine->find("PlayerSp2"));
    // At 5 a step a health of 100 lasts 20 steps. Some are already spent, so these 20 are enough
    // to reach 0 and reload.
    steps(20);
    // Health at 0 or less is a death: the level loads again, with the hero at full health.
    EXPECT_FALSE(heroBefore);
    EXPECT_FALSE(a);
    EXPECT_EQ(engine->activeSceneName(), "arena");
    // Looked up anew: the health reference taken above belonged to the hero that the reload
    // destroyed.
    EXPECT_FLOAT_EQ(engine->find("Hurt")->getComponent<PlayerJibenManager>()->xueliang, 100);
}

// Monsters that can be beaten: life reaching 0 takes the monster out of play with a short defeat.
class BeatTest : public HitTest {
protected:
    // Borrowed pointers to one monster's parts. The defeat destroys the monster after a while, so
    // a test that goes on longer must keep a Ref to the object.
    struct Beatable {
        FeixingGuaiwu* monster;
        XueTiaoKongzhi* bar;
        GuaiwuJibai* defeat;
    };
    // The hit area and the defeat share one monster and one bar: the first lowers the life, the
    // second acts once it has reached 0.
    Beatable beatable(const std::string& name, Vec3 at) {
        FeixingGuaiwu& m = monster(name, at);
        XueTiaoKongzhi& bar = barFor(m.gameObject(), {0, -40});
        receiver(m, bar);
        auto& d = m.gameObject().addComponent<GuaiwuJibai>();
        d.guaiwu = Ref<GuaiwuJilei>(&m);
        d.xuetiao = Ref<XueTiaoKongzhi>(&bar);
        return {&m, &bar, &d};
    }
};

TEST_F(BeatTest, TenHitsOfTenBeatAMonsterOfLifeHundredWhichThenHurtsNoOne) {
    Beatable b = beatable("M", {3, 0, 0});
    Ref<GameObject> m(&b.monster->gameObject());
    steps(1);
    for (int i = 0; i < 9; ++i) {
        strike(at(*b.monster));
        b.monster->gangti->setVelocity({0, 0});
    }
    EXPECT_FLOAT_EQ(b.monster->life, 10);
    EXPECT_FALSE(b.defeat->jibai()) << "nine hits leave it fighting";
    EXPECT_TRUE(b.monster->isActiveAndEnabled());
    // Taken while the bar is still there, since the tenth hit removes it and only a Ref can report
    // that afterwards.
    Ref<GameObject> bar(b.bar->xuetiaoGo);
    ASSERT_TRUE(bar);
    strike(at(*b.monster));
    EXPECT_TRUE(b.defeat->jibai());
    EXPECT_FALSE(b.monster->enabled()) << "it no longer moves or attacks";
    EXPECT_FALSE(bar) << "its bar is gone";
    // Laid over the hero's hurt area, the beaten monster takes nothing off its health.
    auto& hurt = hero->addComponent<BoxCollider2D>();
    hurt.setSize({1, 1});
    hurt.setIsTrigger(true);
    m->transform().setPosition(hero->transform().position());
    // Without gravity the beaten monster stays over the hurt area for the ten steps, so an
    // unchanged health means that it does no harm and not that it fell out of reach.
    b.monster->gangti->setGravityScale(0);
    steps(10);
    EXPECT_FLOAT_EQ(jiben->xueliang, 100);
    steps(60);
    EXPECT_FALSE(m) << "gone after its fall and fade";
}

// Runs both orders because the class-wide GuaiwuAn belongs to the monster created last. Beating
// that one must not take away the other's attacks, and beating the first must not either.
TEST_F(BeatTest, BeatingEitherOfTwoMonstersLeavesTheOtherChasingAndAttacking) {
    for (const bool beatLast : {false, true}) {
        SCOPED_TRACE(beatLast ? "the one created last is beaten" : "the one created first is beaten");
        Beatable first = beatable("A", {3, 0, 0});
        Beatable last = beatable("B", {-3, 2, 0});
        Beatable& beaten = beatLast ? last : first;
        Beatable& other = beatLast ? first : last;
        hero->transform().setPosition({0, 0, 0});
        weapon->transform().setPosition({-20, 5, 0});
        steps(1);
        // One hit of 10 is now enough for the defeat.
        beaten.monster->life = 10;
        strike(at(*beaten.monster));
        ASSERT_TRUE(beaten.defeat->jibai());
        heroControl->setEnabled(true);
        // The other one senses the hero, closes in and attacks.
        const float before = std::fabs(at(*other.monster).x);
        bool attacked = false;
        for (int i = 0; i < 100; ++i) {
            // The test raises the chase flag before every step, so the result does not depend on
            // how the hero is noticed.
            other.monster->isZuizhong = true;
            steps(1);
            // Remembers any attack seen on the way, because isAtk is cleared at the end of each
            // one and could be false when the loop stops.
            attacked = attacked || other.monster->isAtk;
        }
        EXPECT_LT(std::fabs(at(*other.monster).x), before * 0.5f);
        EXPECT_TRUE(attacked);
        EXPECT_FALSE(other.defeat->jibai());
        engine->destroy(other.monster->gameObject());
        // 1.2 s let the beaten monster finish its fall and fade, so it is out of the way when the
        // second round creates its own pair.
        steps(60);
    }
}

}  // namespace
