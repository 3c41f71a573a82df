#include "game/topdown/ChaoxiangJiantou.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reflect/TypeBuilder.h"

#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(ChaoxiangJiantou) {
    t.base<Mono>();
    t.field("body", &ChaoxiangJiantou::body);
    t.field("rid", &ChaoxiangJiantou::rid);
    t.field("distance", &ChaoxiangJiantou::distance);
    t.readOnly("heading", [](const ChaoxiangJiantou& a) { return a.heading(); });
}

void ChaoxiangJiantou::onLateUpdate() {
    if (!body) return;
    // The heading is where the character went since the last frame (the mover places its body by
    // position, so its velocity may read zero), else its body's velocity.
    const Vec3 c = body->position();
    Vec2 v{c.x - m_last.x, c.y - m_last.y};
    if (!m_seen || std::hypot(v.x, v.y) < 1e-4f) v = rid ? rid->velocity() * Time::deltaTime() : Vec2{0, 0};
    m_seen = true;
    m_last = c;
    const float step = std::hypot(v.x, v.y);
    if (step > 1e-4f && std::isfinite(step)) {
        m_heading = {v.x / step, v.y / step};
        m_moved = true;
    } else if (!m_moved) {
        m_heading = {body->lossyScale().x < 0 ? -1.0f : 1.0f, 0};
    }
    transform().setPosition({c.x + m_heading.x * distance, c.y + m_heading.y * distance, c.z});
    // The triangle's tip is its +y: turn it onto the heading.
    const float deg = std::atan2(m_heading.y, m_heading.x) * math::kRad2Deg - 90.0f;
    transform().setRotation(Quat::euler(0, 0, deg));
}
