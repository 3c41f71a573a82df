// Object lifetimes in the middle of a frame: scenes loaded at once from inside hooks, hierarchy
// changes while a tree is being destroyed, objects made while a scene unloads, routines whose code
// belongs to another object. Each case is one that freed memory the frame still walked; run the
// suite under scripts/sanitize.sh to see that nothing freed is touched.

#include "HookScript.h"
#include "Probe.h"
#include "tests/support/EngineTest.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace tumblet::test {
namespace {

class LifetimeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Probe::events().clear();
        // A sits in a canvas so that a click reaches it; it has two scripts, so that a hook of the
        // first that loads a scene shows whether the second still gets it.
        writeAsset("scenes/first.json", R"({"objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
              {"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"},
                                           {"type": "HookScript"}, {"type": "HookScript"}]}]},
            {"name": "B", "components": [{"type": "HookScript"}]}]})");
        writeAsset("scenes/other.json", R"({"objects": [{"name": "C", "components": [{"type": "Probe", "label": "c"}]}]})");
    }

    /// Every object reachable from the roots is alive and linked both ways to its parent.
    void expectTreeSound() {
        std::vector<Transform*> stack;
        for (GameObject* r : engine->roots()) {
            ASSERT_FALSE(r->isDestroyed()) << "a destroyed object is still a root";
            ASSERT_EQ(r->transform().parent(), nullptr);
            stack.push_back(&r->transform());
        }
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            for (Transform* c : t->children()) {
                ASSERT_FALSE(c->gameObject().isDestroyed()) << "a destroyed object is still a child of " << t->name();
                ASSERT_EQ(c->parent(), t);
                stack.push_back(c);
            }
        }
    }

    static bool isRoot(const std::vector<GameObject*>& roots, const void* object) {
        return std::find(roots.begin(), roots.end(), object) != roots.end();
    }
};

// --- a scene loaded at once from inside the frame ------------------------------------------------------

struct LoadCase {
    const char* name;
    const char* hook;  // the hook of A's first script that loads the other scene
};

class ImmediateLoad : public LifetimeTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ImmediateLoad, OldSceneStopsAtOnceAndTheNewOneIsCreatedBeforeTheNextHook) {
    const std::string hook = GetParam().hook;
    engine->loadSceneNow("first");
    frames(1);
    std::vector<HookScript*> a = at("Canvas/A").getComponents<HookScript>();
    ASSERT_EQ(a.size(), 2u);
    HookScript* b = at("B").getComponent<HookScript>();
    b->startRoutine(b->everyFrame(100));  // resumed before A's routine in each frame
    const auto load = [this](HookScript&) { engine->loadSceneNow("other"); };
    if (hook == "update") a[0]->update = load;
    if (hook == "fixed") a[0]->fixedUpdate = load;
    if (hook == "late") a[0]->lateUpdate = load;
    if (hook == "up") a[0]->pointerUp = load;
    if (hook == "routine-step") a[0]->startRoutine(a[0]->twoSteps(load));
    Probe::events().clear();

    if (hook == "up") {
        click("Canvas/A");
    } else {
        frames(1);
    }
    frames(2);

    const std::vector<std::string>& ev = Probe::events();
    const auto created = std::find(ev.begin(), ev.end(), "c:create");
    ASSERT_NE(created, ev.end()) << "the other scene was loaded";
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "A:" + hook), 1) << "A's second script never gets the hook";
    const auto loadedAt = std::find(ev.begin(), ev.end(), "A:" + hook);
    EXPECT_EQ(std::count(loadedAt, ev.end(), "B:" + hook), 0) << "B, after A in the list, never gets the hook";
    // The old scene's objects went before the new one's creation hooks ran...
    EXPECT_EQ(std::count(loadedAt, created, "A:destroy"), 2);
    EXPECT_EQ(std::count(loadedAt, created, "B:destroy"), 1);
    // ... and none of their hooks ran after it. (A routine step runs on to its next wait, as any
    // function does after the call that loaded the scene returns.)
    for (auto it = created; it != ev.end(); ++it) {
        if (*it != "A:routine-after-step") {
            EXPECT_THAT(*it, ::testing::StartsWith("c:")) << "a hook of the old scene ran after the load";
        }
    }
    EXPECT_THAT(std::vector<std::string>(created, ev.end()),
                ::testing::IsSupersetOf({"c:create", "c:enable", "c:start", "c:update"}));
    ASSERT_EQ(engine->roots().size(), 1u);
    EXPECT_EQ(engine->roots()[0]->name(), "C");
    expectTreeSound();
}

INSTANTIATE_TEST_SUITE_P(Hooks, ImmediateLoad,
                         ::testing::Values(LoadCase{"per_frame_hook", "update"}, LoadCase{"physics_step_hook", "fixed"},
                                           LoadCase{"late_hook", "late"}, LoadCase{"ui_release_handler", "up"},
                                           LoadCase{"routine_step", "routine-step"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the hierarchy while a tree is destroyed ----------------------------------------------------------

TEST_F(LifetimeTest, ChildLeavingItsParentInItsOwnDestroyHookIsRefusedAndGoesWithTheTree) {
    GameObject& parent = engine->createObject("P");
    GameObject& child = engine->createObject("Q", &parent.transform());
    child.addComponent<HookScript>().destroyed = [](HookScript& s) { s.transform().setParent(nullptr); };
    Ref<GameObject> childRef(child);
    const void* childAddress = &child;
    engine->destroy(parent);
    frames(1);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(isRoot(engine->roots(), childAddress)) << "a freed object stayed in the roots";
    EXPECT_EQ(logLinesWith("is being destroyed").size(), 1u);
    expectTreeSound();
}

TEST_F(LifetimeTest, ObjectMovedUnderADyingObjectIsRefusedAndStays) {
    GameObject& dying = engine->createObject("D");
    GameObject& other = engine->createObject("X");
    other.transform().setPosition({3, 4, 0});
    Ref<GameObject> otherRef(other);
    dying.addComponent<HookScript>().destroyed = [&other](HookScript& s) { other.transform().setParent(&s.transform()); };
    engine->destroy(dying);
    frames(1);
    ASSERT_TRUE(otherRef) << "an object refused as a child of a dying one lives on";
    EXPECT_EQ(other.transform().parent(), nullptr);
    EXPECT_TRUE(isRoot(engine->roots(), &other));
    EXPECT_EQ(other.transform().position(), (Vec3{3, 4, 0}));
    EXPECT_EQ(logLinesWith("is being destroyed").size(), 1u);
    expectTreeSound();
}

TEST_F(LifetimeTest, ObjectCreatedUnderADyingObjectDiesWithIt) {
    GameObject& dying = engine->createObject("D");
    Ref<GameObject> late;
    dying.addComponent<HookScript>().destroyed = [&](HookScript& s) {
        GameObject& g = engine->createObject("Late", &s.transform());
        g.addComponent<HookScript>();
        late = Ref<GameObject>(g);
    };
    engine->destroy(dying);
    frames(1);
    ASSERT_TRUE(late.rawPointer());
    EXPECT_FALSE(late) << "a child made in the parent's destroy hook goes with the parent";
    const auto& ev = Probe::events();
    EXPECT_THAT(std::vector<std::string>(std::find(ev.begin(), ev.end(), "D:destroy"), ev.end()),
                ElementsAre("D:destroy", "Late:create", "Late:enable", "Late:disable", "Late:destroy"));
    expectTreeSound();
}

TEST_F(LifetimeTest, FirstReferenceToAnObjectDestroyedButNotYetFreedReadsNull) {
    // Nothing takes a reference to Z or its part before they die: the record that references share
    // is made by the first one, in Y's destroy hook, between Z's destruction and the compaction.
    GameObject& x = engine->createObject("X");
    GameObject& z = engine->createObject("Z", &x.transform());
    Component& part = z.addComponent<Probe>();
    bool objectRead = true, partRead = true;
    GameObject& y = engine->createObject("Y");
    y.addComponent<HookScript>().destroyed = [&](HookScript&) {
        objectRead = static_cast<bool>(Ref<GameObject>(&z));
        partRead = static_cast<bool>(Ref<Component>(&part));
    };
    engine->destroy(x);
    engine->destroy(y);
    frames(1);
    EXPECT_FALSE(objectRead);
    EXPECT_FALSE(partRead);
    expectTreeSound();
}

// --- objects made while a scene unloads -----------------------------------------------------------------

TEST_F(LifetimeTest, ObjectsCreatedInDestroyHooksDuringAnUnloadGoWithTheScene) {
    GameObject& kept = engine->createObject("Kept");
    engine->keep(kept);
    // Each object makes the next one in its destroy hook, three in all.
    int made = 0;
    HookScript::Action spawner = [&](HookScript&) {
        if (++made > 3) return;
        engine->createObject("Spawned" + std::to_string(made)).addComponent<HookScript>().destroyed = spawner;
    };
    engine->createObject("First").addComponent<HookScript>().destroyed = spawner;
    engine->loadSceneNow("other");
    std::vector<std::string> roots;
    for (GameObject* r : engine->roots()) roots.push_back(r->name());
    EXPECT_THAT(roots, ElementsAre("Kept", "C"));
    EXPECT_EQ(made, 4);
    // A kept object's own children made during the unload are kept with it.
    kept.addComponent<HookScript>();
    engine->createObject("Leaf").addComponent<HookScript>().destroyed = [&](HookScript&) {
        engine->createObject("KeptChild", &kept.transform());
    };
    engine->loadSceneNow("other");
    EXPECT_NE(kept.transform().find("KeptChild"), nullptr);
    expectTreeSound();
}

void makeAnother(HookScript&) { Engine::current().createObject("Again").addComponent<HookScript>().destroyed = makeAnother; }

TEST_F(LifetimeTest, AnUnloadThatNeverStopsMakingObjectsEndsWithALogLine) {
    engine->createObject("First").addComponent<HookScript>().destroyed = makeAnother;
    engine->loadSceneNow("other");
    EXPECT_EQ(logLinesWith("kept making objects").size(), 1u);
    frames(1);
    expectTreeSound();
}

// --- routines and the object whose code they run -------------------------------------------------------

TEST_F(LifetimeTest, RoutineOfOneObjectStartedOnAnotherStopsWhenItsOwnObjectDies) {
    GameObject& a = engine->createObject("A");
    GameObject& b = engine->createObject("B");
    HookScript& as = a.addComponent<HookScript>();
    HookScript& bs = b.addComponent<HookScript>();
    bs.startRoutine(as.everyFrame(100));  // A's code, run by B
    frames(2);
    engine->destroy(a);
    frames(1);

    Probe::events().clear();
    frames(3);
    EXPECT_THAT(Probe::events(), ::testing::Not(::testing::Contains("A:tick")));
}

TEST_F(LifetimeTest, RoutineStartedOnItsOwnerForADeadObjectDoesNotRun) {
    GameObject& a = engine->createObject("A");
    GameObject& b = engine->createObject("B");
    HookScript& as = a.addComponent<HookScript>();
    HookScript& bs = b.addComponent<HookScript>();
    Routine r = as.everyFrame(3);  // made while A lives, not started yet
    engine->destroy(a);
    frames(1);
    Probe::events().clear();
    bs.startRoutine(std::move(r));
    frames(2);
    EXPECT_THAT(Probe::events(), ::testing::Not(::testing::Contains("A:tick")));
}

}  // namespace
}  // namespace tumblet::test
