// Queries: ray casts and overlap tests against the world as the transforms are now (each one syncs
// first). Candidates from Box2D's tree are confirmed against the bare shapes, and results come in
// collider creation order.

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <box2d/b2_distance.h>

#include <algorithm>
#include <type_traits>

namespace tumblet {

using namespace detail;

namespace {

/// Whether the circle (in world coordinates) overlaps the fixture's shape itself, without the
/// polygon skin Box2D keeps for contacts: the tree gives candidates by fattened bounds. The same
/// test as b2TestOverlap, with the polygon's radius taken as 0 instead of copying the polygon.
bool circleTouches(const b2CircleShape& circle, b2Fixture* f) {
    b2DistanceInput input;
    input.proxyA.Set(&circle, 0);
    input.proxyB.Set(f->GetShape(), 0);
    if (f->GetShape()->GetType() == b2Shape::e_polygon) input.proxyB.m_radius = 0;
    input.transformA.SetIdentity();
    input.transformB = f->GetBody()->GetTransform();
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < 10.0f * b2_epsilon;
}

/// The circle and its bounds for an overlap test; false for a radius or centre that is not usable.
bool probe(Vec2 center, float radius, b2CircleShape& circle, b2AABB& box) {
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y)) return false;
    circle.m_p = toB2(center);
    circle.m_radius = radius;
    box.lowerBound = toB2(center) - b2Vec2(radius, radius);
    box.upperBound = toB2(center) + b2Vec2(radius, radius);
    return true;
}

}  // namespace

/// Every fixture that may overlap `aabb`, passing the query filters. The broad phase's tree is
/// walked through its own template with the filter compiled in, as b2World::QueryAABB walks it
/// (same tree, same order) without a virtual call per candidate. `onFixture` may return false to
/// end the walk.
template <typename F>
void PhysicsWorld::Impl::query(const b2AABB& aabb, LayerMask mask, bool triggers, F&& onFixture) {
    struct Query {
        const b2BroadPhase* broadPhase;
        F* fn;
        LayerMask mask;
        bool triggers;
        bool QueryCallback(int32 proxyId) {
            b2Fixture* g = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId))->fixture;
            Collider2D* c = colliderOf(g);
            if (!c || (!triggers && g->IsSensor()) || !mask.contains(layerOf(g))) return true;
            if constexpr (std::is_same_v<decltype((*fn)(g, *c)), bool>) return (*fn)(g, *c);
            else {
                (*fn)(g, *c);
                return true;
            }
        }
    };
    const b2BroadPhase& broadPhase = world->GetContactManager().m_broadPhase;
    Query q{&broadPhase, &onFixture, mask, triggers};
    broadPhase.Query(&q, aabb);
}

std::vector<Collider2D*> PhysicsWorld::Impl::collidersAt(Vec2 point, LayerMask mask, bool triggers) {
    std::vector<Collider2D*> out;
    b2AABB box;
    box.lowerBound = toB2(point) - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = toB2(point) + b2Vec2(1e-4f, 1e-4f);
    query(box, mask, triggers, [&](b2Fixture* g, Collider2D& c) {
        if (g->TestPoint(toB2(point))) out.push_back(&c);
    });
    sortBySerial(out);
    return out;
}

void PhysicsWorld::Impl::sortBySerial(std::vector<Collider2D*>& v) {
    std::sort(v.begin(), v.end(), [](const Collider2D* x, const Collider2D* y) { return x->m_serial < y->m_serial; });
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

RaycastHit2D PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    syncTransforms();
    Impl& w = *m_impl;
    RaycastHit2D hit;
    const Vec2 dir = direction.normalized();
    if (!(distance >= 0) || dir.sqrLength() == 0 || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return hit;
    const float length = std::min(distance, kMaxCastLength);

    if (queriesStartInColliders) {
        const std::vector<Collider2D*> inside = w.collidersAt(origin, mask, queriesHitTriggers);
        if (!inside.empty()) {
            hit.collider = inside.front();
            hit.point = origin;
            hit.normal = -dir;
            return hit;
        }
    }
    if (length <= 0) return hit;

    struct Cast : b2RayCastCallback {
        LayerMask mask;
        bool triggers;
        Collider2D* best = nullptr;
        b2Vec2 point, normal;
        float fraction = 1;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float frac) override {
            Collider2D* c = colliderOf(f);
            if (!c || (!triggers && f->IsSensor()) || !mask.contains(layerOf(f))) return -1;
            // Equal fractions: the earlier created collider wins, whatever order the tree reports in.
            if (best && frac == fraction && c->m_serial > best->m_serial) return frac;
            best = c;
            point = p;
            normal = n;
            fraction = frac;
            return frac;
        }
    } cast;
    cast.mask = mask;
    cast.triggers = queriesHitTriggers;
    const b2Vec2 p1 = toB2(origin);
    const b2Vec2 p2 = toB2(origin + dir * length);
    w.world->RayCast(&cast, p1, p2);
    if (!cast.best) return hit;
    hit.collider = cast.best;
    hit.point = fromB2(cast.point);
    hit.normal = fromB2(cast.normal);
    hit.fraction = cast.fraction;
    hit.distance = cast.fraction * length;
    return hit;
}

std::vector<Collider2D*> PhysicsWorld::overlapCircleAll(Vec2 center, float radius, LayerMask mask) {
    syncTransforms();
    std::vector<Collider2D*> out;
    b2CircleShape circle;
    b2AABB box;
    if (!probe(center, radius, circle, box)) return out;
    m_impl->query(box, mask, queriesHitTriggers, [&](b2Fixture* g, Collider2D& c) {
        if (circleTouches(circle, g)) out.push_back(&c);
    });
    Impl::sortBySerial(out);
    return out;
}

Collider2D* PhysicsWorld::overlapCircle(Vec2 center, float radius, LayerMask mask) {
    syncTransforms();
    b2CircleShape circle;
    b2AABB box;
    if (!probe(center, radius, circle, box)) return nullptr;
    // The earliest created of the colliders that touch: a candidate created after the best so far
    // cannot win, and skips its shape test. No list is made.
    Collider2D* best = nullptr;
    m_impl->query(box, mask, queriesHitTriggers, [&](b2Fixture* g, Collider2D& c) {
        if (best && c.m_serial >= best->m_serial) return;
        if (circleTouches(circle, g)) best = &c;
    });
    return best;
}

bool PhysicsWorld::overlapCircleAny(Vec2 center, float radius, LayerMask mask) {
    syncTransforms();
    b2CircleShape circle;
    b2AABB box;
    if (!probe(center, radius, circle, box)) return false;
    bool found = false;
    m_impl->query(box, mask, queriesHitTriggers, [&](b2Fixture* g, Collider2D&) {
        found = circleTouches(circle, g);
        return !found;
    });
    return found;
}

std::vector<Collider2D*> PhysicsWorld::overlapPointAll(Vec2 point, LayerMask mask) {
    syncTransforms();
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
    return m_impl->collidersAt(point, mask, queriesHitTriggers);
}

}  // namespace tumblet
