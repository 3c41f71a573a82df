// Moves to a place: a body sent somewhere by movePosition, or a kinematic body moved through its
// transform, travels there in the next step instead of jumping, so that what it meets sees it move.

#include "engine/physics/PhysicsWorldImpl.h"

namespace tumblet {

using namespace detail;

/// Before a step: each body sent to a place gets the velocity that takes it there in this step,
/// starting from where the last step left it. A kinematic body moved through its transform goes
/// on with its own velocity on top and is put exactly at the end; a dynamic body's velocity
/// allows for its gravity and drag, and contacts may stop it. A move longer than a step can
/// travel is a placement.
void PhysicsWorld::Impl::startMoves(float h) {
    travelling.clear();
    if (movers.empty()) return;
    for (Rigidbody2D* rb : movers) {
        b2Body* body = rb->m_body;
        rb->m_mover = false;
        const bool kinematic = body->GetType() == b2_kinematicBody;
        const bool dynamic = body->GetType() == b2_dynamicBody;
        Vec2 from = fromB2(body->GetPosition());
        float fromAngle = body->GetAngle();
        Vec2 to = from;
        float toAngle = fromAngle;
        if (rb->m_travelFromSet && kinematic) {
            from = rb->m_travelFrom;
            fromAngle = rb->m_travelFromAngle;
            to = rb->m_pulledPosition;  // the transform's pose
            toAngle = rb->m_pulledAngle;
        }
        rb->m_travelFromSet = false;
        const bool moveAsked = rb->m_moveTarget.has_value();
        if (moveAsked) to = *rb->m_moveTarget;
        rb->m_moveTarget.reset();
        if (!kinematic && !dynamic) {
            body->SetTransform(toB2(to), toAngle);
            continue;
        }
        const Vec2 ownV = fromB2(body->GetLinearVelocity());
        const float ownW = body->GetAngularVelocity();
        // A kinematic body moved through its transform keeps its own motion on top, as it did
        // when moves by code were placements; movePosition replaces it for the step.
        const bool keepsOwn = kinematic && !moveAsked;
        const Vec2 end = keepsOwn ? to + ownV * h : to;
        const float endAngle = keepsOwn ? toAngle + ownW * h : toAngle;
        const Vec2 travel = end - from;
        const float turn = kinematic ? std::remainder(endAngle - fromAngle, 2 * math::kPi) : 0;
        const bool canTravel = h > 0 && std::isfinite(travel.x) && std::isfinite(travel.y) && std::isfinite(turn) &&
                               travel.length() <= kMaxTravel && std::fabs(turn) <= kMaxTurn;
        if (!canTravel) {
            body->SetTransform(toB2(to), toAngle);
            body->SetAwake(true);
            if (dynamic) continue;  // placed, and goes on with its own velocity
        } else if (kinematic) {
            const b2Vec2& p = body->GetPosition();
            if (p.x != from.x || p.y != from.y || body->GetAngle() != fromAngle) body->SetTransform(toB2(from), fromAngle);
        }
        rb->m_snapAtEnd = kinematic;
        rb->m_travelEnd = end;
        rb->m_travelEndAngle = endAngle;
        rb->m_savedVelocity = ownV;
        rb->m_savedAngularVelocity = ownW;
        travelling.push_back(rb);
        if (kinematic) {
            body->SetLinearVelocity(canTravel ? toB2(travel / h) : toB2(keepsOwn ? ownV : Vec2{}));
            body->SetAngularVelocity(canTravel ? turn / h : (keepsOwn ? ownW : 0));
        } else {
            // Box2D adds gravity to the velocity, then damps it, then moves the body: aim so that
            // the velocity it moves with is the one that reaches the place.
            const Vec2 g = fromB2(world->GetGravity()) * body->GetGravityScale();
            const Vec2 v = travel / h * (1 + h * body->GetLinearDamping()) - g * h;
            body->SetLinearVelocity(toB2(v));
        }
        body->SetAwake(true);
    }
    movers.clear();
}

/// After a step: travelling bodies get their own velocity back; kinematic ones sit exactly at
/// the end of their travel.
void PhysicsWorld::Impl::endMoves() {
    for (Rigidbody2D* rb : travelling) {
        b2Body* body = rb->m_body;
        if (!body) continue;
        if (rb->m_snapAtEnd) {
            const b2Vec2& p = body->GetPosition();
            if (p.x != rb->m_travelEnd.x || p.y != rb->m_travelEnd.y || body->GetAngle() != rb->m_travelEndAngle)
                body->SetTransform(toB2(rb->m_travelEnd), rb->m_travelEndAngle);
            body->SetAngularVelocity(rb->m_savedAngularVelocity);
        }
        body->SetLinearVelocity(toB2(rb->m_savedVelocity));
    }
    travelling.clear();
}

}  // namespace tumblet
