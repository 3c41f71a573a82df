// Contact reports: after each step the records become enter, stay and exit calls on the behaviours
// of both objects, delivered from a copy so that a hook may change anything; a collider that leaves
// the world ends its contacts at once.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace tumblet {

using namespace detail;

/// Calls one contact hook on every enabled behaviour of `self`'s object.
void PhysicsWorld::Impl::deliver(Collider2D& self, Collider2D& other, ContactEvent kind, const Event* e) {
    GameObject& g = self.gameObject();
    if (!g.activeInHierarchy()) return;
    const std::uint64_t gen = generation;
    Collision2D collision;
    if (kind == ContactEvent::CollisionEnter) {
        const bool selfIsA = e->a == &self;
        collision.collider = &other;
        collision.otherCollider = &self;
        collision.rigidbody = other.m_rigidbody;
        collision.point = e->point;
        collision.normal = selfIsA ? -e->normal : e->normal;
        collision.relativeVelocity = selfIsA ? e->velocityA - e->velocityB : e->velocityB - e->velocityA;
    }
    const auto& comps = g.components();
    // The first component is always the transform.
    for (std::size_t i = 1; i < comps.size(); ++i) {
        Component* comp = comps[i].get();
        if (comp == &self || comp == self.m_rigidbody) continue;
        Behaviour* b = comp->asBehaviour();
        if (!b || !b->isActiveAndEnabled()) continue;
        switch (kind) {
        case ContactEvent::TriggerEnter: Engine::dispatch(b, "onTriggerEnter", [&] { b->onTriggerEnter(other); }); break;
        case ContactEvent::TriggerStay: Engine::dispatch(b, "onTriggerStay", [&] { b->onTriggerStay(other); }); break;
        case ContactEvent::TriggerExit: Engine::dispatch(b, "onTriggerExit", [&] { b->onTriggerExit(other); }); break;
        case ContactEvent::CollisionEnter: {
            Collision2D copy = collision;  // a hook may change its copy
            Engine::dispatch(b, "onCollisionEnter", [&] { b->onCollisionEnter(copy); });
            break;
        }
        }
        if (generation != gen || !g.activeInHierarchy()) return;
    }
}

/// Delivers the recorded events in order. An enter goes to side a, then to side b, each only
/// while the pair still exists, and marks who heard it: an exit goes only to those, so that
/// no side hears an exit without its enter. A stay needs both colliders still in the world.
void PhysicsWorld::Impl::deliverAll(std::vector<Event>& list) {
    const std::uint64_t gen = generation;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Event e = list[i];
        if (generation != gen) return;
        const bool liveA = live(e.a, e.serialA), liveB = live(e.b, e.serialB);
        switch (e.kind) {
        case ContactEvent::TriggerEnter:
        case ContactEvent::CollisionEnter: {
            if (!liveA || !liveB) break;
            const std::uint64_t key = (std::uint64_t(e.serialA) << 32) | e.serialB;
            auto it = pairs.find(key);
            if (it == pairs.end()) break;
            it->second.heard |= kHeardA;
            deliver(*e.a, *e.b, e.kind, &e);
            if (generation != gen) return;
            it = pairs.find(key);
            if (it == pairs.end() || !live(e.a, e.serialA) || !live(e.b, e.serialB)) break;
            it->second.heard |= kHeardB;
            deliver(*e.b, *e.a, e.kind, &e);
            break;
        }
        case ContactEvent::TriggerStay:
            if (!liveA || !liveB) break;
            deliver(*e.a, *e.b, e.kind, &e);
            if (generation != gen) return;
            if (live(e.a, e.serialA) && live(e.b, e.serialB)) deliver(*e.b, *e.a, e.kind, &e);
            break;
        case ContactEvent::TriggerExit:
            if (liveA && (e.heard & kHeardA)) deliver(*e.a, *e.b, e.kind, &e);
            if (generation != gen) return;
            if (live(e.b, e.serialB) && (e.heard & kHeardB)) deliver(*e.b, *e.a, e.kind, &e);
            break;
        }
    }
}

/// After a step: enters for new pairs, stays for triggers that go on, exits for pairs that ended.
void PhysicsWorld::Impl::report() {
    if (pairs.empty()) return;
    events.clear();
    for (auto it = pairs.begin(); it != pairs.end();) {
        Pair& p = it->second;
        const bool touching = p.touching > 0 || p.manual;
        p.manual = false;
        p.trigger = p.a->m_isTrigger || p.b->m_isTrigger;
        if (!touching) {
            if (p.reported && p.trigger) events.push_back(eventOf(ContactEvent::TriggerExit, p));
            --p.a->m_pairCount;
            --p.b->m_pairCount;
            it = pairs.erase(it);
            continue;
        }
        if (!p.reported) {
            p.reported = true;
            events.push_back(eventOf(p.trigger ? ContactEvent::TriggerEnter : ContactEvent::CollisionEnter, p));
        } else if (p.trigger) {
            events.push_back(eventOf(ContactEvent::TriggerStay, p));
        }
        ++it;
    }
    // Hooks may end contacts (disable, destroy) and those report at once: deliver from a copy.
    std::vector<Event> list;
    list.swap(events);
    deliverAll(list);
    if (events.empty()) events.swap(list);  // keep the buffer
}

void PhysicsWorld::Impl::endContactsOf(Collider2D& c, bool ownSideHears) {
    // Its contacts end now; triggers that were reported hear their exit.
    std::vector<Event> exits;
    if (c.m_pairCount > 0) {
        for (auto it = pairs.begin(); it != pairs.end();) {
            Pair& p = it->second;
            if (p.a != &c && p.b != &c) {
                ++it;
                continue;
            }
            if (p.reported && (p.trigger || p.a->m_isTrigger || p.b->m_isTrigger))
                exits.push_back(eventOf(ContactEvent::TriggerExit, p));
            --p.a->m_pairCount;
            --p.b->m_pairCount;
            it = pairs.erase(it);
        }
    }
    c.m_pairCount = 0;
    const std::uint64_t gen = generation;
    for (const Event& e : exits) {
        if (generation != gen) return;
        const bool cIsA = e.a == &c;
        Collider2D* other = cIsA ? e.b : e.a;
        const std::uint32_t otherSerial = cIsA ? e.serialB : e.serialA;
        const bool otherHeard = e.heard & (cIsA ? kHeardB : kHeardA);
        const bool ownHeard = e.heard & (cIsA ? kHeardA : kHeardB);
        if (otherHeard && live(other, otherSerial)) deliver(*other, c, ContactEvent::TriggerExit, &e);
        if (ownSideHears && ownHeard && generation == gen && !c.isDestroyed()) deliver(c, *other, ContactEvent::TriggerExit, &e);
    }
}

}  // namespace tumblet
