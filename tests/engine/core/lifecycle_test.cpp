// Hook order, references, faults inside hooks, destruction and kept objects.

#include "Probe.h"
#include "tests/support/EngineTest.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeInfo.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace tumblet::test {
namespace {

// Gives each test an empty event list and the same small set of scenes, whose probe labels make
// hook order readable as text.
class LifecycleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list is static and outlives each test's engine, so events of an earlier test would
        // otherwise show up in this one.
        Probe::events().clear();
        writeAsset("templates/Spark.json", R"({"name": "Spark", "components": [{"type": "Probe", "label": "spark"}]})");
        // Hidden starts inactive, so its probe gets no creation hooks on load. Several tests rely
        // on this.
        writeAsset("scenes/two.json", R"({
          "objects": [
            {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
            {"name": "B", "components": [{"type": "Probe", "label": "b"}],
             "children": [{"name": "Hidden", "active": false, "components": [{"type": "Probe", "label": "hidden"}]}]}
          ]})");
        // A names the Spark template in "spawn", so its first update makes a copy in the middle of
        // the frame, before B has updated.
        writeAsset("scenes/spawner.json", R"({
          "objects": [
            {"name": "A", "components": [{"type": "Probe", "label": "a", "spawnOnUpdate": true, "spawn": "Spark"}]},
            {"name": "B", "components": [{"type": "Probe", "label": "b"}]}
          ]})");
        writeAsset("scenes/other.json", R"({"objects": [{"name": "C", "components": [{"type": "Probe", "label": "c"}]}]})");
    }
};

TEST_F(LifecycleTest, LoadedSceneRunsCreationHooksInFileOrderThenStartsThenUpdates) {
    engine->loadSceneNow("spawner");
    EXPECT_THAT(Probe::events(), ElementsAre("a:create", "a:enable", "b:create", "b:enable"));
    Probe::events().clear();
    engine->frame(0.02);
    // First frame: starts, one physics step, updates; A's update copies the template, whose creation
    // hooks run at once and whose start waits for the next frame.
    EXPECT_THAT(Probe::events(),
                ElementsAre("a:start", "b:start", "a:fixed", "b:fixed", "a:update", "spark:create", "spark:enable", "b:update"));
    Probe::events().clear();
    // Spark's start now runs ahead of the physics step, and it takes its place after the older
    // objects. A does not spawn again, so no second copy appears.
    engine->frame(0.02);
    EXPECT_THAT(Probe::events(),
                ElementsAre("spark:start", "a:fixed", "b:fixed", "spark:fixed", "a:update", "b:update", "spark:update"));
}

TEST_F(LifecycleTest, InactiveObjectGetsItsHooksWhenFirstActivated) {
    engine->loadSceneNow("two");
    frames(1);
    Probe::events().clear();
    // Yields null if the child is already active, so the assertion below also checks that the
    // scene loaded it as inactive.
    GameObject* hidden = engine->roots()[1]->transform().getChild(0).gameObject().activeSelf()
                             ? nullptr
                             : &engine->roots()[1]->transform().getChild(0).gameObject();
    ASSERT_NE(hidden, nullptr);
    hidden->setActive(true);
    hidden->setActive(false);
    hidden->setActive(true);
    // Two activations give one create: later ones only switch between enable and disable.
    EXPECT_THAT(Probe::events(), ElementsAre("hidden:create", "hidden:enable", "hidden:disable", "hidden:enable"));
}

TEST_F(LifecycleTest, LastCreatedInstanceWinsAndReadsNullOnceDestroyed) {
    engine->loadSceneNow("two");
    Ref<Probe> first = engine->roots()[0]->getComponent<Probe>();
    Ref<Probe> second = engine->roots()[1]->getComponent<Probe>();
    // A's probe is created first and B's second, and each overwrites `instance`. Hidden's probe
    // was never created, so it does not take the place.
    EXPECT_EQ(Probe::instance, second);
    // Destroys only the Probe component, since `second` refers to the probe and not to its object.
    engine->destroy(*second);
    EXPECT_TRUE(Probe::instance) << "destruction waits for the end of the frame";
    frames(1);
    EXPECT_FALSE(Probe::instance);
    EXPECT_TRUE(Probe::instance == nullptr);
    EXPECT_TRUE(first) << "the older live object is not reached through instance";
    EXPECT_THROW(Probe::instance->ping(), NullReferenceError);
}

TEST_F(LifecycleTest, FaultInsideAHookIsOneLogLineAndTheOthersStillRun) {
    engine->loadSceneNow("two");
    frames(1);
    Probe::events().clear();
    Probe* a = engine->roots()[0]->getComponent<Probe>();
    a->invoke("touchTarget", 0);  // target is empty: null reference
    a->numbers = {7};
    a->invoke("readNumber", 0);  // no argument: index 0 is fine
    // The list holds one number, so index 3 is out of range. This direct call throws to the test,
    // while the invoked calls above end up in the log.
    EXPECT_THROW(callMethod(*a, "readNumber", 3), IndexOutOfRangeError) << "outside the dispatcher it reaches the caller";
    frames(1);
    EXPECT_EQ(logLinesWith("NullReferenceError").size(), 1u);
    // The log line names the class, the method and the object, which is what lets a reader find
    // the faulty script.
    EXPECT_THAT(logLinesWith("NullReferenceError")[0], HasSubstr("Probe.touchTarget (A)"));
    EXPECT_THAT(Probe::events(), ::testing::Contains("a:number 7"));
    EXPECT_THAT(Probe::events(), ::testing::Contains("b:update"));
}

TEST_F(LifecycleTest, IndexAndCastFaultsAreCaughtByTheDispatcher) {
    engine->loadSceneNow("two");
    Probe* a = engine->roots()[0]->getComponent<Probe>();
    // The scene sets no numbers, so the list is empty and index 5 is out of range. The next
    // dispatch passes an int where mark() takes text. Both faults must stop inside dispatch, or
    // the test would end here with an exception.
    Engine::dispatch(a, "readNumber", [a] { a->readNumber(5); });
    Engine::dispatch(a, "mark", [a] { callMethod(*a, "mark", 12); });
    EXPECT_EQ(logLinesWith("IndexOutOfRangeError in Probe.readNumber (A)").size(), 1u);
    EXPECT_EQ(logLinesWith("InvalidCastError in Probe.mark (A)").size(), 1u);
}

TEST_F(LifecycleTest, DestroyWithDelayZeroHappensAtTheEndOfTheFrame) {
    engine->loadSceneNow("two");
    frames(1);
    Probe::events().clear();
    GameObject* b = engine->roots()[1];
    // The Ref can be tested after the object is gone; the raw pointer `b` must not be used after
    // the frame below.
    Ref<GameObject> ref(b);
    engine->destroy(*b);
    EXPECT_TRUE(ref);
    engine->frame(0.02);
    EXPECT_FALSE(ref);
    // B still ran this frame's update, then it and its child went.
    EXPECT_THAT(Probe::events(), ::testing::IsSupersetOf({"b:update", "b:disable", "b:destroy"}));
    EXPECT_THAT(Probe::events(), ::testing::Not(::testing::Contains("hidden:destroy")))
        << "an object that never became active never had onCreate, so no onDestroy";
}

TEST_F(LifecycleTest, DelayedDestructionWaitsForScaledTime) {
    engine->loadSceneNow("two");
    Ref<GameObject> b(engine->roots()[1]);
    // The delay is 0.1 s and each frame adds 0.02 s, so the object outlives four frames and goes
    // in the fifth.
    engine->destroy(*b, 0.1f);
    frames(4);  // 0.08 s
    EXPECT_TRUE(b);
    frames(1);  // 0.10 s
    EXPECT_FALSE(b);
}

TEST_F(LifecycleTest, KeptObjectsSurviveSceneLoadsAndOthersGo) {
    engine->loadSceneNow("two");
    Ref<GameObject> a(engine->roots()[0]);
    Ref<GameObject> b(engine->roots()[1]);
    engine->keep(*a);
    engine->loadScene("other");
    EXPECT_EQ(engine->activeSceneName(), "two") << "a load waits for the next frame";
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), "other");
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    // Of the old scene only the kept A remains, and it comes before the newly loaded C.
    ASSERT_EQ(engine->roots().size(), 2u);
    EXPECT_EQ(engine->roots()[0]->name(), "A");
    EXPECT_EQ(engine->roots()[1]->name(), "C");
    // Reloading replaces C and leaves A alone, so there are still two roots rather than a growing
    // number.
    engine->reloadScene();
    frames(1);
    EXPECT_TRUE(a);
    EXPECT_EQ(engine->roots().size(), 2u);
}

TEST_F(LifecycleTest, ALoadWaitsWhileTheSceneGateSaysItsFilesAreNotThere) {
    engine->loadSceneNow("two");
    std::vector<std::string> asked;
    bool there = false;
    // Captures by reference, so the test can change the gate's answer later by setting `there`,
    // without installing a new gate.
    engine->setSceneGate([&](const std::string& name) {
        asked.push_back(name);
        return there;
    });
    engine->loadScene("other");
    frames(3);
    EXPECT_EQ(engine->activeSceneName(), "two") << "the old scene runs on while the files come";
    EXPECT_EQ(engine->roots().size(), 2u);
    EXPECT_EQ(asked, (std::vector<std::string>{"other", "other", "other"})) << "asked again each frame";
    there = true;
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), "other");
    frames(2);
    // Three refusals and one approval make four questions; the two frames after the load add none.
    EXPECT_EQ(asked.size(), 4u) << "no load pending: the gate is not asked";
}

TEST_F(LifecycleTest, FrameHooksAreCalledOnlyForTheClassesThatOverrideThem) {
    // Probe overrides the update and physics-step hooks but not the late one; the behaviour bases
    // of the game override none of their own.
    EXPECT_EQ(TypeRegistry::find("Probe")->frameHooks, kHookUpdate | kHookFixedUpdate);
    EXPECT_EQ(TypeRegistry::find("Mono")->frameHooks, 0);
    EXPECT_EQ(TypeRegistry::find("NodeMono")->frameHooks, 0);
}

TEST_F(LifecycleTest, FindReturnsActiveObjectsOnlyAndChildrenQueriesHonourInactive) {
    engine->loadSceneNow("two");
    EXPECT_NE(engine->find("B"), nullptr);
    EXPECT_EQ(engine->find("Hidden"), nullptr);
    GameObject* b = engine->find("B");
    // Without the argument inactive children are left out and only B's own probe counts; passing
    // true adds Hidden's, which makes 2.
    EXPECT_EQ(b->getComponentsInChildren<Probe>().size(), 1u);
    EXPECT_EQ(b->getComponentsInChildren<Probe>(true).size(), 2u);
}

}  // namespace
}  // namespace tumblet::test
