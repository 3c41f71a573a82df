// Transforms and the world: before each step and each query, bodies and colliders whose transforms
// were moved by code since the last sync are placed and re-shaped. Only the subtrees of the
// transforms on the change list are visited, unless the list was not followed (a new world, or
// someone else took it), when everything is looked at once. After a step, bodies that moved write
// their pose back into their transforms.

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace tumblet {

using namespace detail;

void PhysicsWorld::syncTransforms() { sync(false); }

void PhysicsWorld::sync(bool forStep) {
    Impl& w = *m_impl;
    w.createPendingStatics();
    const bool followed = w.movesFollowed();
    if (followed && !Transform::anyMoved() && w.dirty.empty()) return;
    w.takeMoves();
    if (!followed) w.syncEverything(forStep);         // 1. moves we did not see: look at everything
    else if (!w.moved.empty()) w.syncMoved(forStep);  // 1. or only what lies under a moved transform
    w.refreshDirty();                                 // 2. colliders whose own settings changed
    // 3. Colliders that became static above have their shapes now, not one sync later.
    w.createPendingStatics();
    // 4. Whatever the pass itself moved counts as seen, as it always did.
    if (Transform::anyMoved()) w.takeMoves();
}

void PhysicsWorld::Impl::syncBody(Rigidbody2D& rb, bool forStep) {
    const std::uint64_t v = rb.transform().worldVersion();
    if (v == rb.m_syncedVersion) return;
    rb.m_syncedVersion = v;
    Vec2 p;
    float a;
    poseOf(rb.transform(), p, a);
    rb.m_pulledPosition = p;
    rb.m_pulledAngle = a;
    b2Body* body = rb.m_body;
    const b2Transform& xf = body->GetTransform();
    if (xf.p.x == p.x && xf.p.y == p.y && body->GetAngle() == a) return;
    if (body->GetType() == b2_kinematicBody) {
        // Moved by code: it travels there in the next step, from where the last step left it.
        if (!rb.m_travelFromSet) {
            rb.m_travelFromSet = true;
            rb.m_travelFrom = fromB2(xf.p);
            rb.m_travelFromAngle = body->GetAngle();
            requestMove(rb);
        }
        // Until then queries see it at its new place.
        if (forStep) return;
    }
    body->SetTransform(toB2(p), a);
    body->SetAwake(true);
}

void PhysicsWorld::Impl::syncCollider(Collider2D& c) {
    const std::uint64_t v = c.transform().worldVersion();
    if (v == c.m_syncedVersion) return;
    c.m_syncedVersion = v;
    if (bindingStale(c)) rebind(c);
    else refresh(c);
}

void PhysicsWorld::Impl::syncEverything(bool forStep) {
    for (Rigidbody2D* rb : bodies) syncBody(*rb, forStep);
    for (Collider2D* c : colliders) syncCollider(*c);
}

void PhysicsWorld::Impl::collectComponents(Transform& t) {
    const auto& comps = t.gameObject().components();
    for (std::size_t i = 1; i < comps.size(); ++i) {  // the first component is the transform
        Component* comp = comps[i].get();
        const std::uint8_t kind = kinds.of(comp);
        if (kind & ComponentKinds::kCollider) {
            auto* c = static_cast<Collider2D*>(comp);
            if (c->m_world == &owner) movedColliders.push_back(c);
        } else if (kind & ComponentKinds::kBody) {
            auto* rb = static_cast<Rigidbody2D*>(comp);
            if (rb->m_world == &owner) movedBodies.push_back(rb);
        }
    }
}

void PhysicsWorld::Impl::collectMoved() {
    movedBodies.clear();
    movedColliders.clear();
    for (Transform* root : moved) {
        if (!root) continue;
        // Most moved transforms are leaves (a spawn point, a placed room): no walk is needed.
        if (root->children().empty()) {
            collectComponents(*root);
            continue;
        }
        walk.assign(1, root);
        while (!walk.empty()) {
            Transform* t = walk.back();
            walk.pop_back();
            collectComponents(*t);
            walk.insert(walk.end(), t->children().begin(), t->children().end());
        }
    }
}

void PhysicsWorld::Impl::syncMoved(bool forStep) {
    // Only what sits under a moved transform can have a new stamp. Visited in the same order as
    // a full pass (bodies, then colliders, each in registration order), so the result is the same.
    collectMoved();
    const auto byIndex = [](const auto* x, const auto* y) { return x->m_index < y->m_index; };
    if (movedBodies.size() > 1) {
        std::sort(movedBodies.begin(), movedBodies.end(), byIndex);
        movedBodies.erase(std::unique(movedBodies.begin(), movedBodies.end()), movedBodies.end());
    }
    if (movedColliders.size() > 1) {
        std::sort(movedColliders.begin(), movedColliders.end(), byIndex);
        movedColliders.erase(std::unique(movedColliders.begin(), movedColliders.end()), movedColliders.end());
    }
    for (Rigidbody2D* rb : movedBodies) syncBody(*rb, forStep);
    for (Collider2D* c : movedColliders) syncCollider(*c);
}

void PhysicsWorld::Impl::refreshDirty() {
    if (dirty.empty()) return;
    std::vector<Collider2D*> list;
    list.swap(dirty);
    for (Collider2D* c : list) {
        c->m_dirty = false;
        if (c->m_world == &owner) refresh(*c);
    }
}

void PhysicsWorld::Impl::pullBodies() {
    // Nothing moved since the sync: the moves written below are all in step already.
    const bool wasSynced = movesFollowed() && !Transform::anyMoved();
    for (Rigidbody2D* rb : bodies) {
        b2Body* body = rb->m_body;
        if (body->GetType() == b2_staticBody) continue;
        const b2Vec2& p = body->GetPosition();
        const float a = body->GetAngle();
        if (p.x == rb->m_pulledPosition.x && p.y == rb->m_pulledPosition.y && a == rb->m_pulledAngle) continue;
        Transform& t = rb->transform();
        const Vec3 old = t.position();
        t.setPosition({p.x, p.y, old.z});
        if (a != rb->m_pulledAngle) {
            const Quat q = t.rotation();
            if (std::fabs(q.x) < 1e-6f && std::fabs(q.y) < 1e-6f) t.setRotation(Quat::angleAxis(a * math::kRad2Deg, {0, 0, 1}));
            else t.setRotation(Quat::angleAxis((a - rb->m_pulledAngle) * math::kRad2Deg, {0, 0, 1}) * q);
        }
        rb->m_pulledPosition = {p.x, p.y};
        rb->m_pulledAngle = a;
        rb->m_syncedVersion = t.worldVersion();
        for (Collider2D* c : rb->m_colliders) c->m_syncedVersion = c->transform().worldVersion();
    }
    if (wasSynced) takeMoves();
}

}  // namespace tumblet
