/*
 * Projects the floor sprite's world box through the main camera and clamps the object's position
 * to the resulting screen rectangle. Each late update recomputes everything from the current
 * transforms, and no result is kept between frames, so a moved camera or a resized floor takes
 * effect on the next pass.
 */
#include "game/topdown/ChangdiXianzhi.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(ChangdiXianzhi) {
    t.base<Mono>();
    t.field("floor", &ChangdiXianzhi::floor);
}

void ChangdiXianzhi::onLateUpdate() {
    Camera* camera = Camera::main();
    if (!floor || !camera) return;
    const Transform& f = floor->transform();
    const Vec3 scale = f.lossyScale();
    const Vec3 c = f.position();
    // The absolute value keeps the extents positive when the floor is mirrored: a size of 10 at
    // scale -2 gives a half width of 10.
    const float hw = std::fabs(floor->size.x * scale.x) / 2, hh = std::fabs(floor->size.y * scale.y) / 2;
    const Vec3 lo = camera->worldToScreenPoint({c.x - hw, c.y - hh, c.z});
    const Vec3 hi = camera->worldToScreenPoint({c.x + hw, c.y + hh, c.z});
    // Half the marker's size on screen.
    float halfW = 0, halfH = 0;
    if (auto* rect = gameObject().getComponent<RectTransform>()) {
        const Vec3 s = transform().lossyScale();
        halfW = std::fabs(rect->sizeDelta.x * s.x) / 2;
        halfH = std::fabs(rect->sizeDelta.y * s.y) / 2;
    }
    // The two projected corners are sorted per axis before being shrunk, because which one has the
    // smaller screen coordinate depends on the camera. Corners at 100 and 900 with a half width of
    // 50 leave 150 to 850.
    const float x0 = std::min(lo.x, hi.x) + halfW, x1 = std::max(lo.x, hi.x) - halfW;
    const float y0 = std::min(lo.y, hi.y) + halfH, y1 = std::max(lo.y, hi.y) - halfH;
    // std::clamp needs its low bound not above its high one. The negated form also returns when a
    // bound is NaN, since every comparison with NaN is false.
    if (!(x0 <= x1 && y0 <= y1)) return;  // an arena smaller than the marker: leave it be
    const Vec3 p = transform().position();
    const Vec3 held{std::clamp(p.x, x0, x1), std::clamp(p.y, y0, y1), p.z};
    if (held.x != p.x || held.y != p.y) transform().setPosition(held);
}
