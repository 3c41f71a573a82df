// Transforms: the change stamp that physics and other systems use to see that something moved.

#include "tests/support/EngineTest.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <gmock/gmock.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace tumblet::test {
namespace {

// Checks the two ways a transform reports change: a world stamp that covers the transform and its
// parents, and a shared list of moved transforms that takeMoved hands over and empties. The first
// test changes different links of a parent chain and looks for a stamp seen before; the second
// makes repeated changes and a destruction between two takes.
class TransformTest : public EngineTest {};

TEST_F(TransformTest, WorldVersionNeverRepeatsWhateverChangesAlongTheChain) {
    Transform& p1 = engine->createObject("P1").transform();
    Transform& p2 = engine->createObject("P2").transform();
    Transform& c = engine->createObject("C", &p1).transform();
    Transform& leaf = engine->createObject("Leaf", &c).transform();
    std::set<std::uint64_t> seen{leaf.worldVersion()};
    auto expectNew = [&](const char* what) {
        EXPECT_TRUE(seen.insert(leaf.worldVersion()).second) << "the stamp repeated after: " << what;
    };
    // Bring the two parents to stamps one apart, the case in which a re-parent of C (which changes
    // C itself once) could give the chain its old total again.
    for (int i = 0; i < 20 && p1.worldVersion() != p2.worldVersion() + 1; ++i) {
        // Raises whichever parent lags, adding to the old position so that each call is a real
        // change. The limit of 20 rounds ends the loop even if the gap is never met.
        if (p1.worldVersion() < p2.worldVersion() + 1) p1.setLocalPosition(p1.localPosition() + Vec3{0, 1, 0});
        else p2.setLocalPosition(p2.localPosition() + Vec3{0, 1, 0});
        // Not checked for being new: moving P2 leaves the leaf's stamp alone while C hangs under
        // P1.
        seen.insert(leaf.worldVersion());
    }
    // The order matters, as each change starts from the hierarchy the one before left. P2 is moved
    // last, when C is back under it.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"re-parent under the other parent", [&] { c.setParent(&p2, false); }},
        {"move C",
         [&] {
             c.setLocalPosition({5, 0, 0});
         }},
        {"back under the first", [&] { c.setParent(&p1, false); }},
        {"turn the parent",
         [&] {
             p1.setLocalEulerAngles({0, 0, 30});
         }},
        {"scale the leaf",
         [&] {
             leaf.setLocalScale({2, 2, 1});
         }},
        {"to the root", [&] { c.setParent(nullptr); }},
        {"under the second again", [&] { c.setParent(&p2); }},
        {"move the second",
         [&] {
             p2.setLocalPosition({0, 7, 0});
         }},
    };
    for (const auto& [what, change] : changes) {
        change();
        expectNew(what);
    }
    const std::uint64_t still = leaf.worldVersion();
    p1.setLocalPosition({9, 9, 0});  // no longer on the chain
    EXPECT_EQ(leaf.worldVersion(), still) << "a change off the chain leaves the stamp alone";
}

TEST_F(TransformTest, ChangeListHoldsEachMovedTransformOnceAndForgetsDestroyedOnes) {
    std::vector<Transform*> taken;
    Transform& a = engine->createObject("A").transform();
    Transform& b = engine->createObject("B", &a).transform();
    GameObject& gone = engine->createObject("Gone");
    // Creating the objects may have listed them, so the list is emptied before the changes under
    // test.
    Transform::takeMoved(taken);
    EXPECT_FALSE(Transform::anyMoved());
    const std::uint64_t takes = Transform::movedTakes();

    a.setLocalPosition({1, 0, 0});
    a.setLocalEulerAngles({0, 0, 10});
    b.setLocalScale({2, 2, 1});
    a.setLocalPosition({2, 0, 0});
    gone.transform().setLocalPosition({3, 0, 0});
    engine->destroy(gone);
    // The destruction is carried out by this frame, while the object's move is still waiting in
    // the list.
    frames(1);
    ASSERT_EQ(engine->find("Gone"), nullptr);
    Transform::takeMoved(taken);
    EXPECT_EQ(Transform::movedTakes(), takes + 1);
    EXPECT_THAT(taken, ::testing::UnorderedElementsAre(&a, &b, nullptr)) << "each once; a destroyed one leaves an empty slot";

    b.setParent(nullptr);
    // The vector held three entries before; the take replaces them. A is missing because it has
    // not changed since the last take.
    Transform::takeMoved(taken);
    EXPECT_THAT(taken, ::testing::ElementsAre(&b)) << "listed again after a take";
}

}  // namespace
}  // namespace tumblet::test
