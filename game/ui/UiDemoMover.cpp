/*
 * Swings the object around the local x recorded at start. Each update advances an offset by scaled
 * time and writes start plus offset to x alone, so y and z stay free for other code.
 */
#include "game/ui/UiDemoMover.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

#include <algorithm>
#include <cmath>

using namespace tumblet;

void UiDemoMover::onStart() {
    Mono::onStart();
    m_originX = transform().localPosition().x;
}

void UiDemoMover::onUpdate() {
    Mono::onUpdate();
    if (range <= 0) return;
    m_offset += m_direction * speed * Time::deltaTime();
    // Bounce at either end; a long frame folds back at most once per end (the clock clamps frames).
    if (m_offset > range) {
        // With range 300, an offset of 310 folds to 290; 950 would fold to -350 and is held at
        // -300.
        m_offset = std::max(-range, 2 * range - m_offset);
        m_direction = -1;
    } else if (m_offset < -range) {
        m_offset = std::min(range, -2 * range - m_offset);
        m_direction = 1;
    }
    Vec3 p = transform().localPosition();
    p.x = m_originX + m_offset;
    transform().setLocalPosition(p);
}

TUMBLET_REFLECT(UiDemoMover) {
    t.base<Mono>();
    t.field("range", &UiDemoMover::range);
    t.field("speed", &UiDemoMover::speed);
}
