// Compound colliders: colliders on children of an object with a body are shapes of that body,
// follow re-parenting at once, and report contacts to their own object only.

#include "PhysicsTest.h"

#include <box2d/box2d.h>
#include <gmock/gmock.h>

#include <string>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace tumblet::test {
namespace {

class CompoundTest : public PhysicsTest {
protected:
    /// A child of `parent` at `local` with a box collider of `size` (and a recorder).
    GameObject& part(const std::string& name, GameObject& parent, Vec2 local, Vec2 size, bool trigger = false) {
        GameObject& g = engine->createObject(name, &parent.transform());
        g.transform().setLocalPosition(Vec3(local));
        auto& c = g.addComponent<BoxCollider2D>();
        c.setSize(size);
        c.setIsTrigger(trigger);
        g.addComponent<ContactRecorder>();
        return g;
    }
};

TEST_F(CompoundTest, ShipBodyMovesItsChildPartAtItsScaledAndTurnedPlace) {
    // The ship is scaled by 2 and turned a quarter: the gun's local (1, 0) lies at (0, 2), and its
    // unit box, flattened to half height by its own scale, covers x -0.5..0.5, y 1..3.
    GameObject& ship = circle("Ship", {0, 0}, 0.25f);
    ship.transform().setLocalScale({2, 2, 1});
    ship.transform().setEulerAngles({0, 0, 90});
    Rigidbody2D& rb = body(ship, BodyType::Dynamic);
    rb.setFreezeRotation(true);
    GameObject& gun = part("Gun", ship, {1, 0}, {1, 1});
    gun.transform().setLocalScale({1, 0.5f, 1});
    EXPECT_EQ(gun.getComponent<Collider2D>()->attachedRigidbody(), &rb);
    EXPECT_TRUE(Physics2D::overlapPoint({0.4f, 2.9f}));
    EXPECT_FALSE(Physics2D::overlapPoint({0.6f, 2}));

    rb.setVelocity({1, 0});
    frames(50);
    EXPECT_NEAR(ship.transform().position().x, 1, 1e-3);
    EXPECT_NEAR(gun.transform().position().x, 1, 1e-3);
    EXPECT_NEAR(gun.transform().position().y, 2, 1e-3);
    struct Probe {
        Vec2 point;
        bool inside;
    };
    for (const Probe& p : {Probe{{1, 2.9f}, true}, Probe{{1.4f, 1.1f}, true}, Probe{{1, 3.1f}, false}, Probe{{1.6f, 2}, false},
                           Probe{{0.4f, 2}, false}}) {
        SCOPED_TRACE(testing::Message() << p.point.x << ", " << p.point.y);
        EXPECT_EQ(Physics2D::overlapPoint(p.point) == gun.getComponent<Collider2D>(), p.inside);
    }
    EXPECT_FLOAT_EQ(rb.mass(), 1) << "the body's mass, whatever its shapes";
}

TEST_F(CompoundTest, PartFollowsReparentingAtOnce) {
    GameObject& ship = engine->createObject("Ship");
    Rigidbody2D& shipBody = body(ship, BodyType::Dynamic);
    GameObject& deck = engine->createObject("Deck", &ship.transform());
    GameObject& hull = part("Hull", ship, {0, 1}, {0.5f, 0.5f});
    Collider2D& c = *hull.getComponent<Collider2D>();
    GameObject& tug = engine->createObject("Tug");
    tug.transform().setPosition({5, 0, 0});
    Rigidbody2D& tugBody = body(tug, BodyType::Kinematic);
    shipBody.setVelocity({2, 0});
    tugBody.setVelocity({0, 1});
    frames(25);  // half a second
    ASSERT_NEAR(hull.transform().position().x, 1, 1e-3);

    // Away from the ship: static where it is, and the ship goes on without it.
    hull.transform().setParent(nullptr);
    EXPECT_EQ(c.attachedRigidbody(), nullptr);
    frames(25);
    EXPECT_NEAR(ship.transform().position().x, 2, 1e-3);
    EXPECT_NEAR(hull.transform().position().x, 1, 1e-6);
    EXPECT_EQ(Physics2D::overlapPoint({1, 1}), &c);
    EXPECT_EQ(Physics2D::overlapPoint({2, 1}), nullptr);

    // Under another body: moves with the tug from here on.
    hull.transform().setParent(&tug.transform());
    EXPECT_EQ(c.attachedRigidbody(), &tugBody);
    frames(25);
    EXPECT_NEAR(hull.transform().position().x, 1, 1e-3);
    EXPECT_NEAR(hull.transform().position().y, 1.5f, 1e-3);
    EXPECT_EQ(Physics2D::overlapPoint({1, 1.5f}), &c);

    // Under an object without a body inside the ship: the ship's body two levels up holds it.
    hull.transform().setParent(&deck.transform());
    EXPECT_EQ(c.attachedRigidbody(), &shipBody);
    const float x = hull.transform().position().x;
    frames(25);
    EXPECT_NEAR(hull.transform().position().x, x + 1, 1e-3);

    // The deck (not the hull itself) leaves the ship: the hull becomes static with it.
    deck.transform().setParent(nullptr);
    EXPECT_EQ(c.attachedRigidbody(), nullptr);
    frames(25);
    EXPECT_NEAR(hull.transform().position().x, x + 1, 1e-6);
    EXPECT_EQ(Physics2D::overlapPoint(hull.transform().position().xy()), &c);
    EXPECT_EQ(shipBody.velocity(), Vec2(2, 0)) << "the ship with no shapes left keeps its motion";
}

TEST_F(CompoundTest, PartTakenFromItsBodyAndResizedBeforeTheNextStepHasOneShape) {
    GameObject& ship = engine->createObject("Ship");
    body(ship, BodyType::Dynamic);
    GameObject& hull = part("Hull", ship, {0, 1}, {0.5f, 0.5f});
    frames(1);
    // Both wait for the next step: the re-parent makes the part static (its shape then waits for
    // the batch of new static shapes) and the resize asks for its shape to be made again.
    hull.transform().setParent(nullptr);
    hull.getComponent<BoxCollider2D>()->setSize({1, 1});
    frames(1);
    const auto fixtures = [this] {
        int n = 0;
        for (b2Body* b = world().box2d().GetBodyList(); b; b = b->GetNext())
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++n;
        return n;
    };
    EXPECT_EQ(fixtures(), 1);
    EXPECT_EQ(Physics2D::overlapPoint({0.45f, 1.45f}), hull.getComponent<Collider2D>()) << "at its new size";
    engine->destroy(hull);
    frames(1);
    EXPECT_EQ(fixtures(), 0) << "a shape left behind would name a freed collider";
}

TEST_F(CompoundTest, PartMovedToAnotherBodyKeepsItsContactWithoutANewEnter) {
    box("Gate", {0, 0}, {10, 10}, true);
    GameObject& a = engine->createObject("A");
    body(a, BodyType::Dynamic);
    GameObject& b = engine->createObject("B");
    Rigidbody2D& bBody = body(b, BodyType::Dynamic);
    GameObject& hull = part("Hull", a, {0, 0}, {1, 1});
    frames(2);
    hull.transform().setParent(&b.transform());
    EXPECT_EQ(hull.getComponent<Collider2D>()->attachedRigidbody(), &bBody);
    frames(2);
    EXPECT_THAT(ContactRecorder::of("Gate"), ElementsAre("enter:Hull", "stay:Hull", "stay:Hull", "stay:Hull"));
}

// A hero's weapon (a trigger on a child) meets a monster's detection area (a trigger on a child of
// the monster): each part hears the other; neither body's own object hears anything.
struct Meeting {
    const char* name;
    BodyType hero, monster;
};

class CompoundMeetingTest : public CompoundTest, public ::testing::WithParamInterface<Meeting> {};

TEST_P(CompoundMeetingTest, WeaponChildOfAMovingHeroHitsTheMonstersChildArea) {
    const Meeting& c = GetParam();
    GameObject& hero = box("Hero", {0, 0}, {1, 1});
    Rigidbody2D& heroBody = body(hero, c.hero);
    part("Weapon", hero, {1.5f, 0}, {1, 0.5f}, true);
    GameObject& monster = box("Monster", {6, 0}, {1, 1});
    body(monster, c.monster);
    part("Area", monster, {-1.5f, 0}, {1, 2}, true);
    // The weapon's front (2 + 3t) reaches the area (from 4) after 2/3 s, the hero's own box
    // (0.5 + 3t) only after 7/6 s.
    heroBody.setVelocity({3, 0});
    frames(45);
    EXPECT_THAT(ContactRecorder::of("Weapon", false), ElementsAre("enter:Area"));
    EXPECT_THAT(ContactRecorder::of("Area", false), ElementsAre("enter:Weapon"));
    EXPECT_NEAR(static_cast<double>(ContactRecorder::records().front().step), 35, 2);
    EXPECT_THAT(ContactRecorder::of("Hero"), IsEmpty());
    EXPECT_THAT(ContactRecorder::of("Monster"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Bodies, CompoundMeetingTest,
                         ::testing::Values(Meeting{"DynamicHeroDynamicMonster", BodyType::Dynamic, BodyType::Dynamic},
                                           Meeting{"DynamicHeroKinematicMonster", BodyType::Dynamic, BodyType::Kinematic},
                                           Meeting{"KinematicHeroKinematicMonster", BodyType::Kinematic, BodyType::Kinematic}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tumblet::test
