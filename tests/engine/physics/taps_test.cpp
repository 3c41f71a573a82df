// Taps: the primary pointer going down over colliders reaches the topmost object that has a
// behaviour with a tap hook, by drawing order and then creation order.

#include "PhysicsTest.h"

#include "engine/reflect/TypeBuilder.h"

#include <gmock/gmock.h>

#include <map>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace tumblet::test {

/// A behaviour with per-frame code and contact hooks but no tap hook: it must not take taps.
class TapDeafProbe : public Behaviour {
    TUMBLET_COMPONENT(TapDeafProbe)
    void onUpdate() override {}
    void onTriggerEnter(Collider2D&) override {}
};
TUMBLET_REFLECT(TapDeafProbe) {}

namespace {

class TapTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // 100 screen pixels per world unit, origin at the screen's lower left.
        world().screenToWorld = [](Vec3 s) { return Vec3(s.x / 100, s.y / 100, 0); };
    }
    void tapAt(Vec2 worldPoint) {
        const int frame = engine->time().frameCount + 1;
        script->pointer(frame, PointerAction::Down, Vec2(worldPoint.x * 100, worldPoint.y * 100));
        script->pointer(frame + 1, PointerAction::Up, Vec2(worldPoint.x * 100, worldPoint.y * 100));
        frames(2);
    }
    std::vector<std::string> tapped() {
        std::vector<std::string> out;
        for (const auto& r : ContactRecorder::records())
            if (r.kind == "tap") out.push_back(r.self);
        return out;
    }
};

TEST_F(TapTest, TopmostObjectWithATapHookGetsTheTap) {
    box("Back", {5, 5}, {2, 2});                 // created first
    box("Front", {5, 5}, {2, 2}, true);          // a trigger takes taps too
    box("Decor", {5, 5}, {2, 2}, false, false);  // on top, but no behaviour
    box("Elsewhere", {8, 8}, {1, 1});
    tapAt({5.5f, 5.5f});
    EXPECT_THAT(tapped(), ElementsAre("Front"));

    // Drawing order first: "Back" drawn above.
    std::map<std::string, int> order{{"Back", 3}, {"Front", 1}};
    world().sortingOrderOf = [&](const GameObject& g) -> std::optional<int> {
        auto it = order.find(g.name());
        return it == order.end() ? std::nullopt : std::optional<int>(it->second);
    };
    tapAt({4.5f, 4.5f});
    EXPECT_THAT(tapped(), ElementsAre("Front", "Back"));

    // Nothing under the pointer, or only its release: no tap.
    tapAt({0.5f, 0.5f});
    script->pointer(engine->time().frameCount + 1, PointerAction::Up, Vec2(800, 800));
    frames(1);
    EXPECT_THAT(tapped(), ElementsAre("Front", "Back"));
}

TEST_F(TapTest, ColliderWithoutATapHookOnTopDoesNotSwallowTheTap) {
    box("Button", {5, 5}, {2, 2});
    // Above the button by creation and by drawing order, with a behaviour that has no onTap.
    GameObject& glass = box("Glass", {5, 5}, {4, 4}, true, false);
    glass.addComponent<TapDeafProbe>();
    world().sortingOrderOf = [](const GameObject& g) -> std::optional<int> {
        return g.name() == "Glass" ? std::optional<int>(10) : std::nullopt;
    };
    tapAt({5, 5});
    EXPECT_THAT(tapped(), ElementsAre("Button"));
    tapAt({6.8f, 6.8f});  // on the glass alone: nobody listens
    EXPECT_THAT(tapped(), ElementsAre("Button"));
}

TEST_F(TapTest, TapSeesObjectsMovedThisFrameAndSkipsDisabledOnes) {
    GameObject& mover = box("Mover", {0, 0}, {1, 1});
    GameObject& hidden = box("Hidden", {3, 3}, {1, 1});
    mover.transform().setPosition({3, 3, 0});  // moved by code just before the tap
    hidden.getComponent<ContactRecorder>()->setEnabled(false);
    tapAt({3, 3});
    EXPECT_THAT(tapped(), ElementsAre("Mover"));
    mover.getComponent<Collider2D>()->setEnabled(false);
    tapAt({3, 3});
    EXPECT_THAT(tapped(), ElementsAre("Mover")) << "Hidden has no enabled behaviour, Mover no enabled collider";
}

TEST_F(TapTest, NoConversionNoTaps) {
    world().screenToWorld = nullptr;
    box("Target", {0, 0}, {100, 100});
    tapAt({0, 0});
    EXPECT_THAT(tapped(), IsEmpty());
}

}  // namespace
}  // namespace tumblet::test
