// Contact records: Box2D's callbacks note which colliders touch (they never change the world), and
// the module finds the trigger overlaps Box2D does not look for. Reports go out after the step
// (PhysicsTriggers.cpp).

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace tumblet {

using namespace detail;

// Returns the pair's record, making it on first use. Contact callbacks and the kinematic search
// share it, so an existing record comes back with its state untouched.
PhysicsWorld::Impl::Pair& PhysicsWorld::Impl::pairFor(Collider2D& x, Collider2D& y) {
    auto [it, added] = pairs.try_emplace(keyOf(x, y));
    Pair& p = it->second;
    if (added) {
        // The lower serial becomes a, whichever order Box2D names the fixtures in: x with serial 7
        // and y with serial 3 give a = y, b = x.
        p.a = x.m_serial < y.m_serial ? &x : &y;
        p.b = p.a == &x ? &y : &x;
        p.trigger = x.m_isTrigger || y.m_isTrigger;
        ++x.m_pairCount;
        ++y.m_pairCount;
    }
    return p;
}

void PhysicsWorld::Impl::dropPairs(Collider2D& c) {
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.a == &c || it->second.b == &c) {
            // Both counts drop, because the other collider may stay registered and would otherwise
            // count a record that is gone.
            --it->second.a->m_pairCount;
            --it->second.b->m_pairCount;
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
}

// --- Box2D callbacks: record only, never change the world ----------------------------------------

bool PhysicsWorld::Impl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    Collider2D* a = colliderOf(fa);
    Collider2D* b = colliderOf(fb);
    if (!a || !b) {
        // A fixture made outside the module: Box2D's own rule, with the module's fixtures taken as
        // carrying Box2D's default filter (their category bits hold the layer, see layerOf).
        const b2Filter x = a ? b2Filter{} : fa->GetFilterData();
        const b2Filter y = b ? b2Filter{} : fb->GetFilterData();
        // A shared non-zero group decides alone: two fixtures in group 2 collide, two in group -2
        // do not. Otherwise each one's mask must accept the other's category.
        if (x.groupIndex == y.groupIndex && x.groupIndex != 0) return x.groupIndex > 0;
        return (x.maskBits & y.categoryBits) != 0 && (x.categoryBits & y.maskBits) != 0;
    }
    return !owner.layerCollisionIgnored(layerOf(fa), layerOf(fb));
}

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
    Collider2D* x = colliderOf(contact->GetFixtureA());
    Collider2D* y = colliderOf(contact->GetFixtureB());
    if (!x || !y) return;
    Pair& p = pairFor(*x, *y);
    // Counted for sensors too; EndContact() takes it back.
    ++p.touching;
    // Only solid contacts need a point, normal and velocities, and a record already marked
    // reported keeps the ones it has.
    if (!p.reported && !p.trigger && !contact->GetFixtureA()->IsSensor() && !contact->GetFixtureB()->IsSensor()) {
        b2WorldManifold m;
        contact->GetWorldManifold(&m);
        const int n = contact->GetManifold()->pointCount;
        Vec2 point = fromB2(m.points[0]);
        // Two manifold points are averaged: (0, 0) and (2, 0) give (1, 0). The second is valid
        // only when the count is 2.
        if (n == 2) point = (fromB2(m.points[0]) + fromB2(m.points[1])) * 0.5f;
        Vec2 normal = fromB2(m.normal);  // from fixture A to fixture B
        // The record's normal runs from a to b. If x is b, a normal of (0, 1) is stored as (0, -1)
        // and the velocities below swap as well.
        const bool flipped = p.a != x;
        p.point = point;
        p.normal = flipped ? -normal : normal;
        // Taken at the contact point, so spin is included, and before this contact has pushed the
        // bodies.
        const Vec2 vx = fromB2(contact->GetFixtureA()->GetBody()->GetLinearVelocityFromWorldPoint(toB2(point)));
        const Vec2 vy = fromB2(contact->GetFixtureB()->GetBody()->GetLinearVelocityFromWorldPoint(toB2(point)));
        p.velocityA = flipped ? vy : vx;
        p.velocityB = flipped ? vx : vy;
    }
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
    Collider2D* x = colliderOf(contact->GetFixtureA());
    Collider2D* y = colliderOf(contact->GetFixtureB());
    if (!x || !y) return;
    auto it = pairs.find(keyOf(*x, *y));
    // dropPairs() may have removed the record before Box2D ends the contact, and the count must
    // not fall below zero.
    if (it != pairs.end() && it->second.touching > 0) --it->second.touching;
}

// --- pairs Box2D leaves out ------------------------------------------------------------------------

void PhysicsWorld::Impl::findKinematicOverlaps() {
    // Box2D makes no contact unless one of the bodies is dynamic, so triggers between kinematic
    // and static or other kinematic bodies are searched for here.
    for (Rigidbody2D* rb : bodies) {
        b2Body* body = rb->m_body;
        if (!body || body->GetType() != b2_kinematicBody || !body->IsEnabled()) continue;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            struct Query : b2QueryCallback {
                Impl* impl;
                b2Fixture* f;
                bool ReportFixture(b2Fixture* g) override {
                    b2Body* gb = g->GetBody();
                    // Pairs with a dynamic body already arrive through BeginContact(). Returning
                    // true keeps the query going; false would end it at this fixture.
                    if (gb == f->GetBody() || gb->GetType() == b2_dynamicBody) return true;
                    if (!f->IsSensor() && !g->IsSensor()) return true;
                    if (!impl->ShouldCollide(f, g)) return true;
                    // The query compares bounding boxes only, so a circle near a box's corner can
                    // be found without touching it.
                    if (!b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, f->GetBody()->GetTransform(), gb->GetTransform()))
                        return true;
                    Collider2D* a = colliderOf(f);
                    Collider2D* b = colliderOf(g);
                    // Two kinematic bodies find each other once from each side, which just sets
                    // the flag again.
                    if (a && b) impl->pairFor(*a, *b).manual = true;
                    return true;
                }
            } q;
            q.impl = this;
            q.f = f;
            world->QueryAABB(&q, f->GetAABB(0));
        }
    }
}

}  // namespace tumblet
