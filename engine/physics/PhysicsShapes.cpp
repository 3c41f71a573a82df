// Fixtures: static colliders on shared holders, shapes taken from the transforms, static shapes
// joining the tree in batches, and colliders moving between bodies when the hierarchy changes.
// Also the colliders' registration with the module.

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <limits>

namespace tumblet {

using namespace detail;

namespace {

bool usable(const ColliderShape& s) {
    if (s.kind == ColliderShape::Kind::Circle) return std::isfinite(s.radius) && s.radius >= kMinExtent;
    return std::isfinite(s.halfExtents.x) && std::isfinite(s.halfExtents.y) && s.halfExtents.x >= kMinExtent &&
           s.halfExtents.y >= kMinExtent && std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.angle);
}

}  // namespace

void PhysicsWorld::Impl::makeWorld() {
    world = std::make_unique<b2World>(toB2(gravity));
    world->SetContactListener(this);
    world->SetContactFilter(this);
    statics.clear();
    firstOpen = 0;
    staticBody = staticHolder();
}

/// A static body with room for one more static collider.
b2Body* PhysicsWorld::Impl::staticHolder() {
    // Holders before firstOpen are full: a field of many colliders fills them in order.
    for (; firstOpen < statics.size(); ++firstOpen)
        if (statics[firstOpen].second < kStaticsPerBody) return statics[firstOpen].first;
    b2BodyDef def;
    def.type = b2_staticBody;
    def.userData.pointer = statics.size() + 1;  // marks a holder: its index + 1
    statics.push_back({world->CreateBody(&def), 0});
    return statics.back().first;
}

void PhysicsWorld::Impl::countStatic(b2Body* body, int delta) {
    const uintptr_t mark = body->GetUserData().pointer;
    if (mark > 0 && mark <= statics.size() && statics[mark - 1].first == body) {
        statics[mark - 1].second += delta;
        if (delta < 0) firstOpen = std::min<std::size_t>(firstOpen, mark - 1);
    }
}

Rigidbody2D* PhysicsWorld::Impl::nearestBody(const Collider2D& c) const {
    // Only transforms that carry a body of this world can hold one: most colliders (walls,
    // rooms, pick-ups) have none above them, and the walk then costs a lookup per level.
    if (bodyTransforms.empty()) return nullptr;
    for (Transform* t = &c.transform(); t; t = t->parent()) {
        if (!bodyTransforms.contains(t)) continue;
        const auto& comps = t->gameObject().components();
        for (std::size_t i = 1; i < comps.size(); ++i)  // the first component is the transform
            if (auto* rb = kinds.body(comps[i].get()); rb && rb->m_world == &owner && rb->m_body) return rb;
    }
    return nullptr;
}

/// Whether the collider no longer lies under the body it is on: a re-parent (of it or of an
/// ancestor) took it from under its body, or put it under another or nearer one. Walks up to the
/// body, so it costs a lookup per level between the collider and its body (to the root for a
/// static collider).
bool PhysicsWorld::Impl::bindingStale(const Collider2D& c) const {
    const Transform* holder = c.m_rigidbody ? &c.m_rigidbody->transform() : nullptr;
    if (bodyTransforms.empty()) return holder != nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        if (t == holder) return false;
        if (bodyTransforms.contains(t)) return true;
    }
    return holder != nullptr;
}

/// The collider's shape in the frame of the body it is on, from the transforms as they are now.
ColliderShape PhysicsWorld::Impl::shapeFor(const Collider2D& c) const {
    const Transform& t = c.transform();
    const Vec3 ls = t.lossyScale();
    ColliderShape s = c.localShape({std::fabs(ls.x), std::fabs(ls.y)});
    const Vec2 center = t.transformPoint(Vec3(c.m_offset.x, c.m_offset.y, 0)).xy();
    float angle = zAngle(t.rotation());
    if (c.m_rigidbody) {
        Vec2 bodyPos;
        float bodyAngle;
        poseOf(c.m_rigidbody->transform(), bodyPos, bodyAngle);
        s.center = rotate(center - bodyPos, -bodyAngle);
        angle -= bodyAngle;
    } else {
        s.center = center;
    }
    if (s.kind == ColliderShape::Kind::Box) s.angle = angle;
    return s;
}

/// Makes the collider's fixture from its shape now. A new static shape wakes the sleeping bodies
/// it covers when `wakeSleepers` (callers that know no body sleeps pass false).
void PhysicsWorld::Impl::createFixture(Collider2D& c, bool wakeSleepers, bool shapeKnown) {
    if (!shapeKnown) c.m_shape = shapeFor(c);
    if (!usable(c.m_shape)) return;
    b2Body* body = c.m_rigidbody ? c.m_rigidbody->m_body : staticHolder();
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (c.m_shape.kind == ColliderShape::Kind::Circle) {
        circle.m_p = toB2(c.m_shape.center);
        circle.m_radius = c.m_shape.radius;
        def.shape = &circle;
    } else {
        box.SetAsBox(c.m_shape.halfExtents.x, c.m_shape.halfExtents.y, toB2(c.m_shape.center), c.m_shape.angle);
        def.shape = &box;
    }
    def.density = 1;
    def.friction = c.m_friction;
    def.restitution = c.m_bounciness;
    def.isSensor = c.m_isTrigger;
    def.filter.categoryBits = static_cast<uint16>(c.gameObject().layer());
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c.m_fixture = body->CreateFixture(&def);
    if (c.m_rigidbody) {
        applyMass(*c.m_rigidbody);
        // Box2D updates no contact between two bodies that are not awake.
        body->SetAwake(true);
    } else {
        countStatic(body, 1);
        if (wakeSleepers) wakeSleepersUnder(*c.m_fixture);
    }
}

/// Whether any body in the world sleeps (a new static shape then looks for the ones it covers).
bool PhysicsWorld::Impl::sleepersExist() const {
    for (const Rigidbody2D* rb : bodies) {
        const b2Body* b = rb->m_body;
        if (b->GetType() != b2_staticBody && !b->IsAwake() && b->IsEnabled()) return true;
    }
    return false;
}

/// Wakes the sleeping bodies whose shapes the new static shape overlaps: Box2D updates no
/// contact between a static and a sleeping body, so a trigger placed over a resting ball would
/// never report it.
void PhysicsWorld::Impl::wakeSleepersUnder(b2Fixture& f) {
    struct Query : b2QueryCallback {
        b2Fixture* f;
        bool ReportFixture(b2Fixture* g) override {
            b2Body* gb = g->GetBody();
            if (gb->GetType() == b2_staticBody || gb->IsAwake() || !gb->IsEnabled()) return true;
            if (b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, f->GetBody()->GetTransform(), gb->GetTransform()))
                gb->SetAwake(true);
            return true;
        }
    } q;
    q.f = &f;
    world->QueryAABB(&q, f.GetAABB(0));
}

/// Wakes the bodies on both sides of the collider's contacts, so that a rebuilt shape finds its
/// contacts again in the next step (Box2D leaves contacts between sleeping bodies as they are).
void PhysicsWorld::Impl::wakePartners(Collider2D& c) {
    if (c.m_fixture) c.m_fixture->GetBody()->SetAwake(true);
    if (c.m_pairCount == 0) return;
    for (auto& [key, p] : pairs) {
        if (p.a != &c && p.b != &c) continue;
        Collider2D* other = p.a == &c ? p.b : p.a;
        if (other->m_fixture) other->m_fixture->GetBody()->SetAwake(true);
    }
}

void PhysicsWorld::Impl::destroyFixture(Collider2D& c, bool wake) {
    if (!c.m_fixture) return;
    if (wake) wakePartners(c);
    b2Body* body = c.m_fixture->GetBody();
    body->DestroyFixture(c.m_fixture);
    c.m_fixture = nullptr;
    countStatic(body, -1);
    if (c.m_rigidbody && c.m_rigidbody->m_body == body) applyMass(*c.m_rigidbody);
}

/// Moves the collider to the body it now lies under (or makes it static) after a re-parent.
/// Its contacts go on without an exit and a new enter where the new shape still touches.
void PhysicsWorld::Impl::rebind(Collider2D& c) {
    Rigidbody2D* rb = nearestBody(c);
    if (rb == c.m_rigidbody) {
        refresh(c);
        return;
    }
    detach(c, true);
    attach(c, rb);
}

/// Makes the fixture again if the shape changed (size, scale, offset, pose on its body).
void PhysicsWorld::Impl::refresh(Collider2D& c) {
    // A static shape waiting for its batch is made there, from the transforms as they are then
    // (making it here too would leave a second fixture behind, naming the collider after it goes).
    if (c.m_shapePending) return;
    const ColliderShape s = shapeFor(c);
    if (s == c.m_shape && (c.m_fixture || !usable(s))) return;
    destroyFixture(c, true);
    createFixture(c);
    if (c.m_fixture) wakePartners(c);
}

void PhysicsWorld::Impl::attach(Collider2D& c, Rigidbody2D* rb) {
    c.m_rigidbody = rb;
    if (rb) {
        rb->m_colliders.push_back(&c);
        createFixture(c);
    } else {
        // Box2D's tree is built by inserting one leaf after another, and its shape depends much
        // on the order: a field of colliders placed in random order makes a poor tree that
        // every step pays for. Static shapes wait and go in together, in space-filling order
        // (their shapes are taken then, from the transforms as they are at that time).
        c.m_shapePending = true;
        pendingStatics.push_back(&c);
    }
}

/// Makes the fixtures of the waiting static colliders, ordered along a Z curve over their
/// bounds (creation order among equal places).
void PhysicsWorld::Impl::createPendingStatics() {
    if (pendingStatics.empty()) return;
    if (pendingStatics.size() == 1) {
        // A collider made between two queries: a batch of one has no order to find.
        Collider2D& c = *pendingStatics.front();
        pendingStatics.clear();
        if (!c.m_shapePending) return;
        c.m_shapePending = false;
        c.m_shape = shapeFor(c);
        createFixture(c, sleepersExist(), true);
        return;
    }
    // The two lists trade buffers, so that a batch of one (a collider made between two queries)
    // allocates nothing. Nothing below adds to the pending list.
    std::vector<Collider2D*>& list = batchScratch;
    list.swap(pendingStatics);
    std::vector<BatchItem>& items = batchItems;
    items.clear();
    Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (Collider2D* c : list) {
        if (!c->m_shapePending) continue;
        c->m_shapePending = false;
        c->m_shape = shapeFor(*c);
        const Vec2 p = c->m_shape.center;
        if (std::isfinite(p.x) && std::isfinite(p.y)) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        items.push_back({0, c->m_serial, c});
    }
    if (items.size() > 1) {
        const float sx = hi.x > lo.x ? 65535.0f / (hi.x - lo.x) : 0, sy = hi.y > lo.y ? 65535.0f / (hi.y - lo.y) : 0;
        auto spread = [](std::uint32_t v) {
            std::uint64_t x = v & 0xFFFF;
            x = (x | (x << 8)) & 0x00FF00FFu;
            x = (x | (x << 4)) & 0x0F0F0F0Fu;
            x = (x | (x << 2)) & 0x33333333u;
            x = (x | (x << 1)) & 0x55555555u;
            return x;
        };
        for (BatchItem& it : items) {
            const Vec2 p = it.c->m_shape.center;
            const float fx = std::clamp((p.x - lo.x) * sx, 0.0f, 65535.0f);
            const float fy = std::clamp((p.y - lo.y) * sy, 0.0f, 65535.0f);
            const std::uint32_t qx = std::isfinite(fx) ? static_cast<std::uint32_t>(fx) : 0;
            const std::uint32_t qy = std::isfinite(fy) ? static_cast<std::uint32_t>(fy) : 0;
            it.code = spread(qx) | (spread(qy) << 1);
        }
        std::sort(items.begin(), items.end(), [](const BatchItem& a, const BatchItem& b) {
            return a.code != b.code ? a.code < b.code : a.serial < b.serial;
        });
    }
    const bool wake = sleepersExist();
    for (const BatchItem& it : items) createFixture(*it.c, wake, true);
    list.clear();
}

void PhysicsWorld::Impl::detach(Collider2D& c, bool wake) {
    if (c.m_shapePending) {
        c.m_shapePending = false;
        std::erase(pendingStatics, &c);
    }
    destroyFixture(c, wake);
    if (c.m_rigidbody) std::erase(c.m_rigidbody->m_colliders, &c);
    c.m_rigidbody = nullptr;
}

// --- colliders come and go ----------------------------------------------------------------------

void PhysicsWorld::createPendingShapes() { m_impl->createPendingStatics(); }

void PhysicsWorld::addCollider(Collider2D& c) {
    Impl& w = *m_impl;
    if (c.m_world) return;
    c.m_world = this;
    c.m_serial = w.nextSerial++;
    c.m_index = w.colliders.size();
    c.m_pairCount = 0;
    c.m_dirty = false;
    w.colliders.push_back(&c);
    w.attach(c, w.nearestBody(c));
    c.m_syncedVersion = c.transform().worldVersion();
}

void PhysicsWorld::removeCollider(Collider2D& c, bool ownSideHears) {
    Impl& w = *m_impl;
    if (c.m_world != this) return;
    w.detach(c, false);
    if (c.m_dirty) {
        std::erase(w.dirty, &c);
        c.m_dirty = false;
    }
    const std::size_t i = c.m_index;
    w.colliders[i] = w.colliders.back();
    w.colliders[i]->m_index = i;
    w.colliders.pop_back();
    c.m_world = nullptr;
    w.endContactsOf(c, ownSideHears);
}

void PhysicsWorld::forget(Collider2D& c) {
    // Without reports: only for a collider deleted while registered.
    m_impl->dropPairs(c);
    removeCollider(c, false);
}

void PhysicsWorld::colliderChanged(Collider2D& c) {
    if (c.m_world != this || c.m_dirty) return;
    c.m_dirty = true;
    m_impl->dirty.push_back(&c);
}

}  // namespace tumblet
