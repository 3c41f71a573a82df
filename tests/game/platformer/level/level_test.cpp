// Level objects of the platformer: checkpoints and their placement across deaths, restarts and
// levels; the kept replay service; the switch, the control module, the moving platform, the bounce
// box, the turning picture, dialogue signs and pick-ups.

#include "tests/support/EngineTest.h"

#include "engine/assets/DataFiles.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/platformer/hero/PlayerContorl.h"
#include "game/platformer/level/Baochibuxuanzhuan.h"
#include "game/platformer/level/CundangManager.h"
#include "game/platformer/level/DuihuaDialogContorl.h"
#include "game/platformer/level/HuoquWuContorl.h"
#include "game/platformer/level/KaiguanManager.h"
#include "game/platformer/level/KongzhiMokuai.h"
#include "game/platformer/level/PingTaiMove.h"
#include "game/platformer/level/TansheBox.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using namespace tumblet;

/// A level without gravity: the hero "PlayerSp2" (tag "Player", layer 11, a body and a hurt area
/// with the death reload), three checkpoints at x = 0, 5 and 10, their placement list, the kept
/// replay service, and a death zone at x = 20. The hero is moved by placing its body.
class LevelTest : public test::EngineTest {
protected:
    // The player data singleton and the static CundangManager::instance both outlive a single
    // test, so they are cleared here before a level loads. Otherwise a checkpoint saved by one
    // test would place the hero in the next. The two levels name each other as next; index 2
    // exists in "lv" but not in "lv2".
    void SetUp() override {
        EngineTest::SetUp();
        PlayerDataManager::ResetInstanceForTests();
        CundangManager::instance = {};
        writeLevel("lv", 3, "lv2");
        writeLevel("lv2", 2, "lv");
    }
    // The singleton is reset after the base teardown, so a record touched while the engine closes
    // cannot reach the next test.
    void TearDown() override {
        EngineTest::TearDown();
        PlayerDataManager::ResetInstanceForTests();
    }

    // Builds the level as scene JSON. Checkpoint i is named "C" plus i, stands at (5 * i, 3) and
    // carries index i, so a hero placed at x = 10 came from index 2. The next argument becomes the
    // replay service's changjingName. Every checkpoint entry ends in a comma, which is valid only
    // because the hero always follows in the objects array.
    void writeLevel(const std::string& name, int checkpoints, const std::string& next) {
        std::string points, list;
        for (int i = 0; i < checkpoints; ++i) {
            points += R"({"name": "C)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 5) +
                      R"(, 3, 0], "components": [{"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true},
                          {"type": "Cundang", "suoyin": )" +
                      std::to_string(i) + "}]},";
            // The comma goes before each name but the first: three checkpoints give "C0", "C1",
            // "C2".
            list += std::string(i ? ", " : "") + "\"C" + std::to_string(i) + "\"";
        }
        // The hero starts at (-3, 0, 2), outside each checkpoint, so finding it there after a load
        // means it was not placed. Its z of 2 differs from the checkpoints' 0, which would expose
        // a placement that copied z. The death zone covers x 19 to 21 and y -1 to 1, well below
        // the checkpoints.
        writeAsset("scenes/" + name + ".json", R"({"settings": {"physics": {"gravity": [0, 0]}}, "objects": [)" + points + R"(
            {"name": "PlayerSp2", "tag": "Player", "layer": 11, "position": [-3, 0, 2], "components": [
                {"type": "Rigidbody2D", "gravityScale": 0}, {"type": "BoxCollider2D", "size": [0.6, 1]}],
             "children": [{"name": "Hurt", "layer": 11, "components": [
                {"type": "BoxCollider2D", "size": [0.5, 0.8], "isTrigger": true}, {"type": "PlayerDeadManager"}]}]},
            {"name": "Places", "components": [{"type": "CundangGuanli", "player": "PlayerSp2", "cundangList": [)" +
                                                   list + R"(]}]},
            {"name": "Replay", "components": [{"type": "CundangManager", "changjingName": ")" +
                                                   next + R"(", "v2": [1, 2, 3]}]},
            {"name": "Gap", "tag": "dead", "position": [20, 0, 0], "components": [{"type": "BoxCollider2D", "size": [2, 2], "isTrigger": true}]}]})");
    }

    // The frame after the load lets the new objects start, so a test sees the hero after its
    // placement and not at the position in the scene.
    void load(const std::string& scene) {
        engine->loadSceneNow(scene);
        frames(1);
    }
    GameObject& hero() { return *engine->find("PlayerSp2"); }
    // Jumps straight to the point without sweeping over what lies between, so only the checkpoint
    // or zone at the target is touched. The two frames give the physics time to report the
    // overlap.
    void moveHeroTo(Vec2 p) {
        hero().transform().setPosition({p.x, p.y, hero().transform().position().z});
        frames(2);
    }
    Vec3 heroAt() { return hero().transform().position(); }
    int saved() { return PlayerDataManager::Instance().Data().currPos; }
    // Counts the live root objects named "Replay". Each load of a level brings one of its own, so
    // a count above 1 means a duplicate was kept. Objects marked destroyed may still be listed and
    // are skipped.
    int keptManagers() {
        int n = 0;
        for (auto* root : engine->roots())
            if (root->name() == "Replay" && !root->isDestroyed()) ++n;
        return n;
    }
};

TEST_F(LevelTest, TheLastCheckpointTouchedPlacesTheHeroAfterADeathKeepingItsZ) {
    load("lv");
    EXPECT_EQ(heroAt(), (Vec3{0, 3, 2}));  // a new save: entry 0
    moveHeroTo({10, 3});
    EXPECT_EQ(saved(), 2);
    // Going back from index 2 to index 1 shows that the last touch wins, not the highest index.
    moveHeroTo({5, 3});
    EXPECT_EQ(saved(), 1);
    moveHeroTo({20, 0});  // the death zone reloads the level
    frames(2);
    // x and y come from checkpoint 1 (1 * 5 = 5, and 3), z from the hero itself.
    EXPECT_EQ(heroAt(), (Vec3{5, 3, 2}));
    EXPECT_EQ(keptManagers(), 1);
}

TEST_F(LevelTest, TheCheckpointSurvivesARestartOfTheApp) {
    load("lv");
    moveHeroTo({10, 3});
    // The record is saved and flushed before the singleton is dropped, so index 2 can come back
    // only from the file and not from memory.
    PlayerDataManager::Instance().SaveData();
    DataFiles::flush();
    PlayerDataManager::ResetInstanceForTests();  // a fresh process reads the file again
    load("lv");
    EXPECT_EQ(heroAt(), (Vec3{10, 3, 2}));
}

// The saved index is shared by all levels. "lv" stores 2, while the list of "lv2" accepts only 0
// and 1, so the hero must stay where the scene put it and the log must say why, once.
TEST_F(LevelTest, AnIndexTheOtherLevelLacksLeavesTheHeroWithOneLineNamingIt) {
    load("lv");
    moveHeroTo({10, 3});
    // Cleared here so that only lines written while "lv2" loads are counted.
    Log::clear();
    load("lv2");  // two checkpoints only
    EXPECT_EQ(heroAt(), (Vec3{-3, 0, 2}));
    const auto lines = logLinesWith("CundangGuanli");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], testing::HasSubstr("index 2 outside a list of 2"));
}

TEST_F(LevelTest, OneReplayServiceIsKeptThroughDeathsAndTakesTheNewLevelsValues) {
    load("lv");
    // Each pass dies and reloads "lv", whose scene holds another "Replay" object. Three passes
    // would leave up to four of them if the extra ones were not removed.
    for (int i = 0; i < 3; ++i) {
        moveHeroTo({20, 0});
        frames(2);
    }
    EXPECT_EQ(keptManagers(), 1);
    ASSERT_TRUE(CundangManager::instance);
    EXPECT_EQ(CundangManager::instance->changjingName, "lv2");
    // Loads the level the kept service names, here "lv2". That level's own service names "lv", so
    // reading "lv" afterwards proves that the survivor took over the new values and did not keep
    // its old ones.
    CundangManager::instance->rePlayKept();
    frames(2);
    EXPECT_EQ(engine->activeSceneName(), "lv2");
    EXPECT_EQ(keptManagers(), 1);
    EXPECT_EQ(CundangManager::instance->changjingName, "lv");  // the new level's value
    EXPECT_EQ(CundangManager::instance->getCundang(), (Vec3{1, 2, 3}));
}

/// Mechanisms built in code around a plain hero (tag "Player", layer 11, a kinematic body moved by
/// its transform, and a PlayerContorl for the bounce box).
class MechanismTest : public test::EngineTest {
protected:
    // The hero waits at x = -10 because the tests put their triggers around the origin; it touches
    // nothing until heroTo moves it. The closing frame lets its components start before a test
    // adds its own objects.
    void SetUp() override {
        EngineTest::SetUp();
        heroObject = &engine->createObject("PlayerSp2");
        heroObject->setTag("Player");
        heroObject->setLayer(11);
        heroObject->transform().setPosition({-10, 0, 0});
        heroBody = &heroObject->addComponent<Rigidbody2D>();
        heroBody->setGravityScale(0);
        heroObject->addComponent<BoxCollider2D>().setSize({0.5f, 0.5f});
        controller = &heroObject->addComponent<PlayerContorl>();
        controller->rid = Ref<Rigidbody2D>(heroBody);
        controller->zhongli = 0;  // the controller writes its gravity scale each frame
        frames(1);
    }
    // Makes an object with a 1 x 1 trigger box, so a hero of size 0.5 overlaps it when its centre
    // is less than 0.75 away on both axes.
    GameObject& trigger(const std::string& name, Vec2 at) {
        GameObject& g = engine->createObject(name);
        g.transform().setPosition({at.x, at.y, 0});
        auto& box = g.addComponent<BoxCollider2D>();
        box.setSize({1, 1});
        box.setIsTrigger(true);
        return g;
    }
    // Sets the position directly and then runs frames so that enter and leave events arrive. A
    // test that must look right after the contact passes 1 for run.
    void heroTo(Vec2 p, int run = 2) {
        heroObject->transform().setPosition({p.x, p.y, 0});
        frames(run);
    }
    // The engine owns the hero and its components; these pointers are borrowed and hold only while
    // the hero exists.
    GameObject* heroObject = nullptr;
    Rigidbody2D* heroBody = nullptr;
    PlayerContorl* controller = nullptr;
};

TEST_F(MechanismTest, ASwitchFiresOnceDroppingItsBox) {
    GameObject& sw = trigger("Switch", {0, 0});
    auto& picture = sw.addComponent<SpriteRenderer>();
    auto& k = sw.addComponent<KaiguanManager>();
    GameObject& box = engine->createObject("Box");
    auto& boxBody = box.addComponent<Rigidbody2D>();
    boxBody.setGravityScale(0);
    k.box = Ref<Rigidbody2D>(&boxBody);
    k.img = Ref<SpriteRenderer>(&picture);
    k.tu = Sprite::named("shape:circle");
    frames(1);
    heroTo({0, 0});
    EXPECT_TRUE(k.fired());
    EXPECT_EQ(boxBody.gravityScale(), 5);
    EXPECT_EQ(picture.sprite, k.tu);
    // The scale of 1 is a marker: a second firing would write 5 again. The hero has to leave and
    // come back, because staying inside gives no new enter event.
    boxBody.setGravityScale(1);
    heroTo({-10, 0});
    heroTo({0, 0});
    EXPECT_EQ(boxBody.gravityScale(), 1);  // the second touch does nothing
}

TEST_F(MechanismTest, TheControlModuleMovesTheFirstHeldArrowsGroupWhileSomethingIsInside) {
    GameObject& m = trigger("Module", {0, 0});
    auto& button = m.addComponent<SpriteRenderer>();
    auto& k = m.addComponent<KongzhiMokuai>();
    k.anniu = Ref<SpriteRenderer>(&button);
    k.anOn = Sprite::named("shape:circle");
    k.anOff = Sprite::named("shape:box");
    GameObject& up = engine->createObject("Up");
    GameObject& right1 = engine->createObject("Right1");
    GameObject& right2 = engine->createObject("Right2");
    k.upList.add(Ref<GameObject>(&up));
    k.rightList.add(Ref<GameObject>(&right1));
    k.rightList.add(Ref<GameObject>(&right2));
    GameObject& platform = trigger("Platform", {-10, 5});
    platform.setTag("pingtai");
    platform.addComponent<Rigidbody2D>().setBodyType(BodyType::Kinematic);
    frames(2);
    EXPECT_EQ(button.sprite, k.anOff);

    heroTo({0, 0});
    // The platform now overlaps the module together with the hero, so the hero's later exit
    // happens with something still inside.
    platform.transform().setPosition({0, 0.2f, 0});
    frames(2);
    // Keys are scripted by frame number, so frameCount + 1 means the next frame to run. Both
    // arrows go down in the same frame to test which one wins.
    script->key(engine->time().frameCount + 1, Key::Up, true);
    script->key(engine->time().frameCount + 1, Key::Right, true);
    frames(10, 0.02);  // ten steps: Up wins over Right
    EXPECT_EQ(button.sprite, k.anOn);
    // Ten steps of 0.02 s move the group 1.0, which is 0.1 a step or 5 units a second.
    EXPECT_NEAR(up.transform().localPosition().y, 1.0f, 1e-4);
    EXPECT_EQ(right1.transform().localPosition().x, 0);
    // Right is still held, so releasing Up hands the movement to the right group: five steps of
    // 0.1 give 0.5 for both of its members.
    script->key(engine->time().frameCount + 1, Key::Up, false);
    frames(5, 0.02);
    EXPECT_NEAR(right1.transform().localPosition().x, 0.5f, 1e-4);
    EXPECT_NEAR(right2.transform().localPosition().x, 0.5f, 1e-4);

    heroTo({-10, 0});  // the hero leaves while the platform is still inside: off
    // Read only after the exit, since the group may still move during the frames in which the hero
    // leaves. Right stays held, so an unchanged x shows that the module is off.
    const float x = right1.transform().localPosition().x;
    frames(5, 0.02);
    EXPECT_FALSE(k.isChufa);
    EXPECT_EQ(button.sprite, k.anOff);
    EXPECT_EQ(right1.transform().localPosition().x, x);
}

TEST_F(MechanismTest, APlatformMovesLegByLegAndCarriesTheHeroStandingOnIt) {
    GameObject& p = engine->createObject("Platform");
    p.setTag("pingtai");
    p.addComponent<Rigidbody2D>().setBodyType(BodyType::Kinematic);
    auto& box = p.addComponent<BoxCollider2D>();
    box.setSize({3, 0.5f});
    box.setFriction(1);
    heroObject->getComponent<BoxCollider2D>()->setFriction(1);
    auto& move = p.addComponent<PingTaiMove>();
    move.Xweizhi = -2;
    move.XweizhiEnd = 2;
    move.yundongTime = 1.5f;
    // The hero stands on the platform under gravity.
    controller->setEnabled(false);  // no drag: friction alone carries the hero
    heroBody->setGravityScale(1);
    // Both boxes are 0.5 high, so a centre distance of 0.5 puts the hero exactly on the platform's
    // top.
    heroObject->transform().setPosition({0, 0.5f, 0});
    const double dt = 0.02;
    // Turns an absolute time into a number of frames: from 1.5 to 3.0 is 75 frames of 0.02 s.
    // Rounding matters because the division can come out just under a whole number and a plain
    // cast would lose a frame.
    auto runTo = [&](double t) { frames(static_cast<int>(std::lround((t - engine->time().time) / dt)), dt); };
    runTo(1.5);
    EXPECT_NEAR(p.transform().localPosition().x, 0, 1e-3);  // rests until 1.5 s
    runTo(3.0);
    // Each leg ends within the frame after its due time (the tween starts at the next frame).
    EXPECT_NEAR(p.transform().localPosition().x, -2, 0.01);
    EXPECT_LT(heroObject->transform().position().x, -1.5f);  // carried most of the way (it slips as the leg starts)
    runTo(4.5);
    EXPECT_NEAR(p.transform().localPosition().x, 2, 0.01);
    runTo(6.0);
    EXPECT_NEAR(p.transform().localPosition().x, -2, 0.01);
    EXPECT_NEAR(heroObject->transform().position().y, 0.5f, 0.1f);  // still on it
}

TEST_F(MechanismTest, ABounceBoxThrowsTheHeroUpAndRecovers) {
    GameObject& b = trigger("Bounce", {0, 0});
    auto& picture = b.addComponent<SpriteRenderer>();
    auto& box = b.addComponent<TansheBox>();
    GameObject& marker = engine->createObject("Marker", &b.transform());
    box.tu = Ref<SpriteRenderer>(&picture);
    box.on = Sprite::named("shape:box");
    box.off = Sprite::named("shape:circle");
    box.tanshe = Ref<BoxCollider2D>(b.getComponent<BoxCollider2D>());
    box.chufadian = Ref<GameObject>(&marker);
    box.jumpF = 15;
    frames(1);
    // On a kinematic body neither gravity nor contacts alter the speed, so the check can expect
    // exactly (0, jumpF).
    heroBody->setBodyType(BodyType::Kinematic);
    heroTo({0, 0}, 1);
    EXPECT_TRUE(box.isChufa);
    EXPECT_EQ(heroBody->velocity(), (Vec2{0, 15}));
    EXPECT_FALSE(box.tanshe->enabled());
    EXPECT_FALSE(marker.activeSelf());
    EXPECT_EQ(picture.sprite, box.off);
    frames(140, 0.02);  // 2.8 s: still recovering
    EXPECT_TRUE(box.isChufa);
    // The total is now 152 frames or 3.04 s, so the recovery must end between 2.8 s and about 3 s
    // after the throw.
    frames(12, 0.02);
    EXPECT_FALSE(box.isChufa);
    EXPECT_TRUE(box.tanshe->enabled());
    EXPECT_TRUE(marker.activeSelf());
    EXPECT_EQ(picture.sprite, box.on);
}

TEST_F(MechanismTest, ASignCyclesItsLinesOnEAndStartsOverWhenLeft) {
    GameObject& sign = trigger("Sign", {0, 0});
    auto& d = sign.addComponent<DuihuaDialogContorl>();
    GameObject& boxObject = engine->createObject("Box");
    GameObject& prompt = engine->createObject("Prompt");
    auto& text = boxObject.addComponent<TextMesh>();
    d.duihua = Ref<TextMesh>(&text);
    d.duihuak = Ref<GameObject>(&boxObject);
    d.e = Ref<GameObject>(&prompt);
    d.duihuaList = List<std::string>{"你好", "second", "third"};
    d.layer = 11;
    boxObject.setActive(false);
    prompt.setActive(false);
    // One full press: down in the next frame, up in the one after, and both frames are run.
    // Without the release the next call would not be a new press.
    auto pressE = [&] {
        script->key(engine->time().frameCount + 1, Key::E, true);
        script->key(engine->time().frameCount + 2, Key::E, false);
        frames(2);
    };
    pressE();  // outside: nothing
    EXPECT_FALSE(boxObject.activeSelf());
    heroTo({0, 0});
    EXPECT_TRUE(prompt.activeSelf());
    std::vector<std::string> shown;
    // Four presses on three lines show the wrap: indices 0, 1, 2 and then 0 again.
    for (int i = 0; i < 4; ++i) {
        pressE();
        shown.push_back(text.text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"你好", "second", "third", "你好"}));
    EXPECT_TRUE(boxObject.activeSelf());
    EXPECT_FALSE(prompt.activeSelf());
    heroTo({-10, 0});
    EXPECT_FALSE(boxObject.activeSelf());
    EXPECT_EQ(d.biaoshi, 0);
    heroTo({0, 0});
    // The line after the last one shown would have been "second"; getting the first line shows
    // that leaving reset the index.
    pressE();
    EXPECT_EQ(text.text(), "你好");
}

TEST_F(MechanismTest, APickUpGoesOnlyForLayerEleven) {
    // A Ref turns false once its object is destroyed, so it can be tested after the pick-up, when
    // a plain reference would dangle.
    Ref<GameObject> coin(&trigger("Coin", {0, 0}));
    coin->addComponent<HuoquWuContorl>();
    heroObject->setLayer(3);
    heroTo({0, 0});
    EXPECT_TRUE(coin);
    heroTo({-10, 0});
    heroObject->setLayer(11);
    // The first try had the right tag on layer 3, this one has layer 11 without the tag, so the
    // layer alone decides.
    heroObject->setTag("Untagged");
    heroTo({0, 0});
    EXPECT_FALSE(coin);
}

TEST_F(MechanismTest, ThePictureTurnsByItsParentsTiltOnlyAndAddsUp) {
    GameObject& parent = engine->createObject("Parent");
    GameObject& picture = engine->createObject("Picture");
    auto& turn = engine->createObject("Turner").addComponent<Baochibuxuanzhuan>();
    turn.fulei = Ref<GameObject>(&parent);
    turn.xuanzhuantu = Ref<GameObject>(&picture);
    parent.transform().setLocalEulerAngles({0, 0, 70});  // about the view axis only
    frames(5);
    const Quat still = picture.transform().localRotation();
    EXPECT_NEAR(still.w, 1, 1e-6);
    parent.transform().setLocalEulerAngles({20, 0, 0});
    const Quat q = parent.transform().localRotation();
    frames(2);
    // The raw x and y of the parent's quaternion serve as angles, with the negated x as the turn
    // about z. Two frames ran, so the same small turn appears twice. The 70 degree tilt before
    // gave x = y = 0 and therefore no turn.
    const Quat expected = Quat::euler(q.x, q.y, -q.x) * Quat::euler(q.x, q.y, -q.x);
    const Quat got = picture.transform().localRotation();
    EXPECT_NEAR(got.x, expected.x, 1e-5);
    EXPECT_NEAR(got.y, expected.y, 1e-5);
    EXPECT_NEAR(got.z, expected.z, 1e-5);
    EXPECT_NEAR(got.w, expected.w, 1e-5);
}

}  // namespace

namespace {
using namespace tumblet;
TEST_F(MechanismTest, FeetWithFrictionLetAFrictionlessHeroRideAPlatform) {
    controller->setEnabled(false);
    heroBody->setGravityScale(1);
    heroObject->getComponent<BoxCollider2D>()->setFriction(0);
    GameObject& feet = engine->createObject("Feet", &heroObject->transform());
    auto& f = feet.addComponent<BoxCollider2D>();
    f.setSize({0.5f, 0.06f});
    // The feet's lower edge is at -0.23 - 0.03 = -0.26, the body's at -0.25, so the contact with
    // the platform is made by the box that has friction.
    f.setOffset({0, -0.23f});  // a hair below the body box, so the feet carry the weight
    f.setFriction(1);
    GameObject& p = engine->createObject("Platform");
    p.addComponent<Rigidbody2D>().setBodyType(BodyType::Kinematic);
    auto& box = p.addComponent<BoxCollider2D>();
    box.setSize({3, 0.5f});
    box.setFriction(1);
    heroObject->transform().setPosition({0, 0.5f, 0});
    frames(20, 0.02);
    // The first pass moves nothing and the last reaches x = 0.98, a speed of 1 unit a second. The
    // hero must cover more than half of that by friction alone.
    for (int i = 0; i < 50; ++i) {
        p.transform().setPosition({i * 0.02f, 0, 0});
        frames(1, 0.02);
    }
    EXPECT_GT(heroObject->transform().position().x, 0.5f);
}
}  // namespace
