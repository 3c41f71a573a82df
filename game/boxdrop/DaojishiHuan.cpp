/*
 * Draws the ball's round timer as a ring of dots, using this object's children and placing them
 * around the ball. Each late update reads the timer, derives the fraction left, and from that how
 * many dots are lit and in which colour. The full value is learned from the timer's upward jumps,
 * so m_last and m_full must carry over between frames.
 */
#include "game/boxdrop/DaojishiHuan.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/SpriteRenderer.h"
#include "game/boxdrop/BoxPlayer.h"

#include <algorithm>
#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(DaojishiHuan) {
    t.base<Mono>();
    t.field("qiu", &DaojishiHuan::qiu);
    t.field("radius", &DaojishiHuan::radius);
    t.field("gap", &DaojishiHuan::gap);
    t.field("litColor", &DaojishiHuan::litColor);
    t.field("lowColor", &DaojishiHuan::lowColor);
    t.field("emptyColor", &DaojishiHuan::emptyColor);
}

void DaojishiHuan::onLateUpdate() {
    if (!qiu) return;
    const BoxPlayer& ball = *qiu;
    // A timer that is not finite counts as zero, which keeps it out of the ring's arithmetic.
    const float left = std::isfinite(ball.tshijian) ? ball.tshijian : 0.0f;
    // A timer that went up was set: that value is the full ring until it is set again.
    if (left > m_last || m_full <= 0) m_full = std::max(left, 0.001f);
    m_last = left;
    m_fraction = std::clamp(left / m_full, 0.0f, 1.0f);

    const bool show = !ball.isGameOver;
    const auto& dots = transform().children();
    // The children are switched only when the waiting state changes, not on every frame.
    if (show != m_shown) {
        for (Transform* dot : dots) dot->gameObject().setActive(show);
        m_shown = show;
    }
    if (!show || dots.empty()) return;

    const Vec3 centre = ball.transform().position();
    const float scale = std::fabs(ball.transform().lossyScale().x);
    // The radius follows the ball's size while the gap stays the same in world units.
    const float r = radius * scale + gap;
    const std::size_t n = dots.size();
    // Rounding up keeps a dot lit until its whole share is gone: with 12 dots, a fraction of 0.5
    // lights 6 and 0.51 lights 7. The small subtraction stops float error just above a whole
    // number from lighting one more.
    const std::size_t lit = static_cast<std::size_t>(std::ceil(m_fraction * static_cast<float>(n) - 1e-4f));
    const Color on = m_fraction <= 1.0f / 3 ? lowColor : litColor;
    transform().setPosition({centre.x, centre.y, transform().position().z});
    for (std::size_t i = 0; i < n; ++i) {
        // Clockwise from the top: the lit arc shrinks back towards twelve o'clock.
        const float angle = 2 * math::kPi * static_cast<float>(i) / static_cast<float>(n);
        dots[i]->setLocalPosition({r * std::sin(angle), r * std::cos(angle), 0});
        if (auto* sprite = dots[i]->gameObject().getComponent<SpriteRenderer>()) sprite->setColor(i < lit ? on : emptyColor);
    }
}
