// Ray casts, overlap tests and shape placement: layer masks, triggers, rays from inside, and
// queries that see transforms moved and colliders made earlier in the same frame.

#include "PhysicsTest.h"

#include <box2d/box2d.h>
#include <gmock/gmock.h>

#include <limits>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace tumblet::test {
namespace {

// Checks what Physics2D ray casts and overlap queries return, and where box and circle colliders
// lie in the world after scaling, turning and re-parenting. The parameterised tests feed a table
// of cases through one body, while the plain tests change layers, transforms or components and
// then query with no frame run in between. QueryTest's row of three colliders is shared by the
// ray, overlap and change-tracking tests, so the expected distances depend on its layout. The
// query switches live on the world and are set before the call they affect.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Along +x from the origin: a trigger on layer 8 at x = 3, a solid box on layer 0 at x = 5, a circle
// on layer 9 at x = 8 (each one unit across).
class QueryTest : public PhysicsTest {
protected:
    // The creation order here matters: the overlap cases list names as Trigger, Wall, Post, and
    // the single-result query must return the earliest of those it touches.
    void SetUp() override {
        PhysicsTest::SetUp();
        // Along the x axis the shapes cover 2.5 to 3.5, 4.5 to 5.5 and 7.5 to 8.5. The distances
        // in the tables are measured to these faces, so moving or resizing a collider means
        // recomputing them.
        box("Trigger", {3, 0}, {1, 1}, true, false).setLayer(8);
        box("Wall", {5, 0}, {1, 1}, false, false);
        circle("Post", {8, 0}, 0.5f, false, false).setLayer(9);
    }
};

struct Ray {
    const char* name;
    Vec2 origin, direction;
    float distance;
    std::uint32_t mask;
    // Copied to the world's two query switches: whether triggers count at all, and whether a
    // collider containing the ray's origin counts as a hit.
    bool hitTriggers, startInColliders;
    const char* expected;  // nullptr: no hit
    // Measured in world units from the origin, whatever the length of `direction`; not read when
    // `expected` is null.
    float hitDistance;
};

class RaycastTest : public QueryTest, public ::testing::WithParamInterface<Ray> {};

TEST_P(RaycastTest, NearestHitOnTheMask) {
    const Ray& c = GetParam();
    world().queriesHitTriggers = c.hitTriggers;
    world().queriesStartInColliders = c.startInColliders;
    const RaycastHit2D hit = Physics2D::raycast(c.origin, c.direction, c.distance, LayerMask(c.mask));
    if (!c.expected) {
        // The streamed name is evaluated only if the expectation fails, so a proper miss does not
        // dereference the collider.
        EXPECT_FALSE(hit) << hit.collider->name();
        return;
    }
    // Must be an ASSERT: the lines below read through `hit.collider`.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->name(), c.expected);
    EXPECT_NEAR(hit.distance, c.hitDistance, 1e-4);
    // The expected point is built from the unit direction. With direction (10, 0) and a hit
    // distance of 4.5 it is x = 4.5, not 45.
    const Vec2 dir = c.direction.normalized();
    EXPECT_NEAR(hit.point.x, c.origin.x + dir.x * c.hitDistance, 1e-4);
    EXPECT_NEAR(hit.point.y, c.origin.y + dir.y * c.hitDistance, 1e-4);
    // The fraction is relative to the distance asked for, for example 4.5 / 10 = 0.45. Infinite
    // lengths are left out, and so is the zero-length ray, where the expected value would be 0 /
    // 0.
    if (std::isfinite(c.distance) && c.distance > 0) { EXPECT_NEAR(hit.fraction, c.hitDistance / c.distance, 1e-5); }
    // Every hit here faces back along the ray.
    EXPECT_NEAR(hit.normal.x, -dir.x, 1e-4);
    // This also holds for rays that start inside a collider: they report distance 0, the origin as
    // the point and the reversed direction as the normal.
    EXPECT_NEAR(hit.normal.y, -dir.y, 1e-4);
}

constexpr std::uint32_t kAll = 0xFFFFFFFFu;
// Every layer but 8, the one the trigger is on.
constexpr std::uint32_t kNot8 = ~(1u << 8);

// Distances are face minus origin: 20 - 8.5 = 11.5 from the far side, and 7.5 - 5 = 2.5 from the
// wall's centre to the post. Both negative-distance rays have a collider in reach if the sign were
// dropped or the ray turned round: the first would meet the post, the second the trigger. Starting
// inside something that is masked out, a switched-off trigger, or any collider with the start
// setting off, the ray goes on to the next one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastTest,
    ::testing::Values(Ray{"TriggerFirst", {0, 0}, {1, 0}, kInf, kAll, true, true, "Trigger", 2.5f},
                      Ray{"TriggersOff", {0, 0}, {1, 0}, kInf, kAll, false, true, "Wall", 4.5f},
                      Ray{"MaskSkipsTriggerLayer", {0, 0}, {1, 0}, kInf, kNot8, true, true, "Wall", 4.5f},
                      Ray{"OnlyLayer9", {0, 0}, {1, 0}, kInf, 1u << 9, true, true, "Post", 7.5f},
                      Ray{"EmptyMask", {0, 0}, {1, 0}, kInf, 0, true, true, nullptr, 0},
                      Ray{"TooShort", {0, 0}, {1, 0}, 2.4f, kAll, true, true, nullptr, 0},
                      Ray{"JustLongEnough", {0, 0}, {1, 0}, 2.6f, kAll, true, true, "Trigger", 2.5f},
                      Ray{"UnnormalisedDirection", {0, 0}, {10, 0}, 10, kNot8, true, true, "Wall", 4.5f},
                      Ray{"FromTheOtherSide", {20, 0}, {-1, 0}, kInf, kAll, true, true, "Post", 11.5f},
                      Ray{"NegativeDistanceHitsNothing", {10, 0}, {-1, 0}, -20, kAll, true, true, nullptr, 0},
                      Ray{"NegativeDistanceIsNotBackwards", {0, 0}, {-1, 0}, -5, kAll, true, true, nullptr, 0},
                      Ray{"ZeroDirection", {0, 0}, {0, 0}, 10, kAll, true, true, nullptr, 0},
                      Ray{"Missing", {0, 2}, {1, 0}, kInf, kAll, true, true, nullptr, 0},
                      Ray{"FromInsideWall", {5, 0.2f}, {1, 0}, 10, kAll, true, true, "Wall", 0},
                      Ray{"FromInsideZeroLength", {5, 0}, {1, 0}, 0, kAll, true, true, "Wall", 0},
                      Ray{"FromInsideNotOnMask", {5, 0}, {1, 0}, 10, 1u << 9, true, true, "Post", 2.5f},
                      Ray{"FromInsideTriggerWithTriggersOff", {3, 0}, {1, 0}, 10, kAll, false, true, "Wall", 1.5f},
                      Ray{"FromInsideSettingOff", {5, 0}, {1, 0}, 10, kAll, true, false, "Post", 2.5f}),
    [](const auto& info) { return std::string(info.param.name); });

struct Overlap {
    const char* name;
    Vec2 center;
    float radius;
    std::uint32_t mask;
    bool hitTriggers;
    // In creation order, since the whole list is compared and its front is what the single-result
    // query must return.
    std::vector<std::string> expected;
};

class OverlapTest : public QueryTest, public ::testing::WithParamInterface<Overlap> {};

// Runs the three circle queries on the same input, so that the list, the yes/no answer and the
// single result cannot drift apart.
TEST_P(OverlapTest, CollidersTouchingTheCircle) {
    const Overlap& c = GetParam();
    world().queriesHitTriggers = c.hitTriggers;
    std::vector<std::string> names;
    for (Collider2D* col : Physics2D::overlapCircleAll(c.center, c.radius, LayerMask(c.mask))) names.push_back(col->name());
    EXPECT_EQ(names, c.expected);
    EXPECT_EQ(Physics2D::overlapCircleAny(c.center, c.radius, LayerMask(c.mask)), !c.expected.empty());
    Collider2D* first = Physics2D::overlapCircle(c.center, c.radius, LayerMask(c.mask));
    if (c.expected.empty()) {
        EXPECT_EQ(first, nullptr);
    } else {
        ASSERT_NE(first, nullptr);
        // First by creation, not by nearness: the circle at x = 5.5 has its centre on the wall's
        // face, yet the trigger, 2 units away, is expected.
        EXPECT_EQ(first->name(), c.expected.front());
    }
}

// The corner cases measure from the wall's corner (5.5, 0.5): (5.9, 0.9) is about 0.57 away,
// beyond the radius of 0.5, while (5.8, 0.8) is about 0.42 away and touches. For the post, the
// centres are 1.1 apart against radii adding up to 1.05. A negative radius finds nothing even at
// the wall's centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    ::testing::Values(Overlap{"InsideTrigger", {3, 0}, 0.1f, kAll, true, {"Trigger"}},
                      Overlap{"TriggerOffTheMask", {3, 0}, 0.1f, kNot8, true, {}},
                      Overlap{"TriggersOff", {3, 0}, 0.1f, kAll, false, {}},
                      Overlap{"SpanningTwo", {4, 0}, 0.6f, kAll, true, {"Trigger", "Wall"}},
                      Overlap{"SpanningAllInCreationOrder", {5.5f, 0}, 2.2f, kAll, true, {"Trigger", "Wall", "Post"}},
                      // Fattened bounds overlap here, the shapes do not: 0.05 short of the wall's face.
                      Overlap{"NearMissOfTheBox", {6.0f, 0}, 0.45f, kAll, true, {}},
                      Overlap{"NearMissOfTheCorner", {5.9f, 0.9f}, 0.5f, kAll, true, {}},
                      Overlap{"CornerTouched", {5.8f, 0.8f}, 0.5f, kAll, true, {"Wall"}},
                      Overlap{"NearMissOfTheCircle", {8, 1.1f}, 0.55f, kAll, true, {}},
                      Overlap{"NegativeRadius", {5, 0}, -1, kAll, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A layer changed after the collider's shape is in the world counts at the next query.
TEST_F(QueryTest, QueriesFollowALayerChangedAfterTheShapeWasMade) {
    const LayerMask only8 = LayerMask::only(8), only9 = LayerMask::only(9);
    ASSERT_NE(Physics2D::overlapCircle({3, 0}, 0.1f, only8), nullptr);  // the trigger's shape is made
    GameObject& trigger = *engine->find("Trigger");
    // From here layer 8 is empty and layer 9 holds both the trigger and the post.
    trigger.setLayer(9);
    EXPECT_EQ(Physics2D::overlapCircle({3, 0}, 0.1f, only8), nullptr);
    EXPECT_FALSE(Physics2D::overlapCircleAny({3, 0}, 0.1f, only8));
    EXPECT_TRUE(Physics2D::overlapCircleAny({3, 0}, 0.1f, only9));
    EXPECT_EQ(Physics2D::overlapCircleAll({3, 0}, 0.1f, only9).size(), 1u);
    EXPECT_EQ(Physics2D::overlapPoint({3, 0}, only9), trigger.getComponent<Collider2D>());
    EXPECT_EQ(Physics2D::overlapPoint({3, 0}, only8), nullptr);
    // The post is on layer 9 too, so the name check also shows that the nearer of the two wins.
    const RaycastHit2D hit = Physics2D::raycast({0, 0}, {1, 0}, kInf, only9);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->name(), "Trigger");
    EXPECT_FALSE(Physics2D::raycast({0, 0}, {1, 0}, kInf, only8));
}

TEST_F(QueryTest, QueriesSeeTransformsMovedThisFrameAndNewColliders) {
    GameObject* wall = engine->find("Wall");
    wall->transform().setPosition({0, 10, 0});
    RaycastHit2D up = Physics2D::raycast({0, 0}, {0, 1});
    ASSERT_TRUE(up);
    EXPECT_EQ(up.collider->name(), "Wall");
    // The wall's centre is now at y = 10 and its half height is 0.5.
    EXPECT_NEAR(up.distance, 9.5f, 1e-4);

    // Made this frame, sized after it was added, moved by its parent: seen at once.
    GameObject& holder = engine->createObject("Holder");
    GameObject& fresh = engine->createObject("Fresh", &holder.transform());
    fresh.transform().setLocalPosition({0, 4, 0});
    // Two units high around y = 4, so the lower face is at 3, in front of the wall on the same
    // ray.
    fresh.addComponent<BoxCollider2D>().setSize({2, 2});
    up = Physics2D::raycast({0, 0}, {0, 1});
    ASSERT_TRUE(up);
    EXPECT_EQ(up.collider->name(), "Fresh");
    EXPECT_NEAR(up.distance, 3, 1e-4);
    // Only the parent moves. Fresh is now centred on y = 6 and covers 5 to 7, which puts 6.9 just
    // inside its top.
    holder.transform().setPosition({0, 2, 0});
    EXPECT_NEAR(Physics2D::raycast({0, 0}, {0, 1}).distance, 5, 1e-4);
    EXPECT_EQ(Physics2D::overlapPoint({0, 6.9f})->name(), "Fresh");

    // A body's transform moved by code: queries see it before any step.
    GameObject& ball = circle("Ball", {0, 0}, 0.5f, false, false);
    Rigidbody2D& rb = body(ball, BodyType::Dynamic);
    ball.transform().setPosition({-4, -4, 0});
    EXPECT_EQ(Physics2D::overlapPoint({-4, -4})->name(), "Ball");
    EXPECT_EQ(Physics2D::overlapPoint({0, 0}), nullptr);
    // The body reports the new place as well, although no frame has run since the move.
    EXPECT_NEAR(rb.position().x, -4, 1e-5);
}

// The module follows the transforms' change list: a move of an ancestor without components, a
// re-parent, and a list emptied by another taker (then every collider is looked at).
TEST_F(QueryTest, QueriesSeeMovesFromTheChangeListAndWithoutIt) {
    // Only Deep, at the bottom of the chain, has a collider; a move of either object above it must
    // still reach that collider.
    Transform& outer = engine->createObject("Outer").transform();
    Transform& inner = engine->createObject("Inner", &outer).transform();
    GameObject& deep = engine->createObject("Deep", &inner);
    deep.transform().setLocalPosition({0, 4, 0});
    deep.addComponent<BoxCollider2D>().setSize({2, 2});
    EXPECT_NEAR(Physics2D::raycast({0, 0}, {0, 1}).distance, 3, 1e-4);

    outer.setPosition({0, 2, 0});
    EXPECT_NEAR(Physics2D::raycast({0, 0}, {0, 1}).distance, 5, 1e-4) << "moved through a bare ancestor";

    Transform& other = engine->createObject("Other").transform();
    other.setPosition({0, 10, 0});
    // Passing false keeps Inner's local position, so Deep jumps to y = 10 + 4 = 14 and its lower
    // face to 13. Keeping the world position would leave the ray's answer at 5.
    inner.setParent(&other, false);
    EXPECT_NEAR(Physics2D::raycast({0, 0}, {0, 1}).distance, 13, 1e-4) << "re-parented";

    outer.setPosition({0, 0, 0});
    other.setPosition({0, -10, 0});
    std::vector<Transform*> takenElsewhere;
    // Empties the list of moved transforms before the physics world can read it. Deep is by now at
    // y = -6 with its lower face at -7, 3 above the ray's start; a query relying on the list alone
    // would still find it at its old place, 23 away.
    Transform::takeMoved(takenElsewhere);
    // Without this precondition the last check could pass through the ordinary change list and
    // prove nothing about the fallback.
    ASSERT_FALSE(Transform::anyMoved());
    EXPECT_NEAR(Physics2D::raycast({0, -10}, {0, 1}).distance, 3, 1e-4) << "list taken by someone else";
}

// Shapes follow offset, lossy scale (mirroring the offset when negative) and rotation.
struct Placement {
    const char* name;
    Vec2 size, offset;
    // The two scales multiply per axis. The parent and the box both stay at the origin, so only
    // offset, scale and rotation place the shape.
    Vec3 scale, parentScale;
    float rotationDeg;
    // World points, kept a little off the edges so that rounding cannot decide the result.
    std::vector<Vec2> inside, outside;
};

class PlacementTest : public PhysicsTest, public ::testing::WithParamInterface<Placement> {};

// Asks the collider itself rather than the world, and sets size and offset after the component is
// added, so the shape has to follow the later values.
TEST_P(PlacementTest, PointsInsideAndOutside) {
    const Placement& c = GetParam();
    GameObject& parent = engine->createObject("Parent");
    parent.transform().setLocalScale(c.parentScale);
    GameObject& g = engine->createObject("Box", &parent.transform());
    g.transform().setLocalScale(c.scale);
    g.transform().setLocalEulerAngles({0, 0, c.rotationDeg});
    auto& col = g.addComponent<BoxCollider2D>();
    col.setSize(c.size);
    col.setOffset(c.offset);
    for (Vec2 p : c.inside) EXPECT_TRUE(col.overlapPoint(p)) << p.x << ", " << p.y;
    for (Vec2 p : c.outside) EXPECT_FALSE(col.overlapPoint(p)) << p.x << ", " << p.y;
}

// In the scaled case the offset becomes 1 * 2 = 2 and the size 2 by 3, covering x 1 to 3 and y
// -1.5 to 1.5. Mirrored by the parent, offset 2 * -2 = -4 and height 2 give y -5 to -3. A quarter
// turn carries the offset (2, 0) to (0, 2). At zero scale not even the centre is inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        Placement{"Plain", {2, 1}, {0, 0}, {1, 1, 1}, {1, 1, 1}, 0, {{0.9f, 0.4f}, {-0.9f, -0.4f}}, {{1.1f, 0}, {0, 0.6f}}},
        Placement{"Offset", {1, 1}, {2, 0}, {1, 1, 1}, {1, 1, 1}, 0, {{2, 0}}, {{0, 0}, {-2, 0}}},
        Placement{"ScaledOffsetAndSize", {1, 1}, {1, 0}, {2, 3, 1}, {1, 1, 1}, 0, {{2, 0}, {2.9f, 1.4f}}, {{0.9f, 0}, {2, 1.6f}}},
        Placement{"MirroredOffset", {1, 1}, {2, 0}, {-1, 1, 1}, {1, 1, 1}, 0, {{-2, 0}}, {{2, 0}}},
        Placement{"MirroredByParent", {1, 1}, {0, 2}, {1, 1, 1}, {1, -2, 1}, 0, {{0, -4}, {0.4f, -4.9f}}, {{0, 4}, {0, -2.9f}}},
        Placement{"Turned", {4, 0.5f}, {0, 0}, {1, 1, 1}, {1, 1, 1}, 90, {{0, 1.9f}, {0, -1.9f}}, {{1.9f, 0}}},
        Placement{"TurnedOffset", {1, 1}, {2, 0}, {1, 1, 1}, {1, 1, 1}, 90, {{0, 2}}, {{2, 0}}},
        Placement{"ZeroScaleHasNoShape", {1, 1}, {0, 0}, {0, 0, 0}, {1, 1, 1}, 0, {}, {{0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, CircleRadiusFollowsTheLargerScale) {
    GameObject& g = circle("Disc", {0, 0}, 1, false, false);
    // The larger absolute scale counts, so the radius is 1 * 2 = 2, even along x where the scale
    // is only 0.5.
    g.transform().setLocalScale({0.5f, -2, 1});
    auto* col = g.getComponent<CircleCollider2D>();
    EXPECT_TRUE(col->overlapPoint({1.9f, 0}));
    EXPECT_FALSE(col->overlapPoint({2.1f, 0}));
    col->setRadius(0.25f);
    // The new radius is scaled as well: 0.25 * 2 = 0.5, which leaves 0.6 outside.
    EXPECT_FALSE(col->overlapPoint({0.6f, 0}));
}

// Static colliders made, moved, switched off or given a body before the world looks at them.
TEST_F(PhysicsTest, StaticCollidersMadeThisFrameAreWhereTheyAreAndGoneWhenRemoved) {
    // Brings the world up to date first, so that the baseline count holds no work still pending
    // from before.
    world().syncTransforms();
    const int before = world().box2d().GetProxyCount();

    GameObject& kept = box("Kept", {2, 0}, {1, 1}, false, false);
    Vec2 corners[4], centre;
    float radius = 0;
    bool isCircle = true;
    ASSERT_TRUE(kept.getComponent<BoxCollider2D>()->worldOutline(corners, centre, radius, isCircle));
    EXPECT_FALSE(isCircle);
    // The left edge, 2 - 0.5, asked for before any query or frame has run.
    EXPECT_NEAR(corners[0].x, 1.5f, 1e-5);

    GameObject& off = box("Off", {4, 0}, {1, 1}, false, false);
    off.getComponent<BoxCollider2D>()->setEnabled(false);
    GameObject& gone = box("Gone", {6, 0}, {1, 1}, false, false);
    gone.setActive(false);
    GameObject& moved = box("Moved", {8, 0}, {1, 1}, false, false);
    moved.transform().setPosition({8, 3, 0});
    GameObject& carried = box("Carried", {10, 0}, {1, 1}, false, false);
    // Given its body after its collider was made, so the shape must end up on that body and be
    // counted once.
    body(carried, BodyType::Kinematic);

    // Kept, Moved and Carried have one proxy each; Off and Gone must add none.
    EXPECT_EQ(world().box2d().GetProxyCount(), before + 3);
    EXPECT_EQ(Physics2D::overlapPoint({4, 0}), nullptr);
    EXPECT_EQ(Physics2D::overlapPoint({6, 0}), nullptr);
    EXPECT_EQ(Physics2D::overlapPoint({8, 0}), nullptr);
    EXPECT_EQ(Physics2D::overlapPoint({8, 3})->name(), "Moved");
    EXPECT_EQ(Physics2D::overlapPoint({10, 0})->attachedRigidbody(), carried.getComponent<Rigidbody2D>());
    engine->frame(1.0 / 60);
    // Running a frame must neither add a second shape for the three nor bring back the two that
    // were removed.
    EXPECT_EQ(world().box2d().GetProxyCount(), before + 3);
}

}  // namespace
}  // namespace tumblet::test
