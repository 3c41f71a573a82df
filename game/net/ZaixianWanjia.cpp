/*
 * Maps the owner's number two ways: to a palette index for the tint, on every copy, and to a
 * sideways offset, applied once at start on the copy this player owns. Late update compares the
 * owner with the one last tinted for, so a change of owner recolours the pictures but does not
 * move the hero again.
 */
#include "game/net/ZaixianWanjia.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkView.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

namespace tumblet::net {

TUMBLET_REFLECT(ZaixianWanjia) {
    t.base<Mono>();
    t.field("tinted", &ZaixianWanjia::tinted);
    t.field("colors", &ZaixianWanjia::colors);
    t.field("step", &ZaixianWanjia::step);
}

float ZaixianWanjia::offsetFor(int player, float step) {
    if (player <= 1) return 0;
    const int k = player / 2;  // 2, 3 -> 1; 4, 5 -> 2 ...
    // With step 1.2, player 4 has k = 2 and gets +2.4, player 5 gets -2.4.
    return (player % 2 == 0 ? 1.0f : -1.0f) * static_cast<float>(k) * step;
}

void ZaixianWanjia::onStart() {
    Mono::onStart();
    tint();
    const NetworkView* view = gameObject().getComponent<NetworkView>();
    if (!view || !view->isMine()) return;
    const Vec3 p = transform().localPosition();
    transform().setLocalPosition({p.x + offsetFor(view->ownerId, step), p.y, p.z});
}

void ZaixianWanjia::onLateUpdate() {
    const NetworkView* view = gameObject().getComponent<NetworkView>();
    if (view && view->ownerId != m_tintedFor) tint();
}

void ZaixianWanjia::tint() {
    const NetworkView* view = gameObject().getComponent<NetworkView>();
    const int owner = view ? view->ownerId : 0;
    // Recorded before the palette check, so that an empty palette does not bring tint() back every
    // frame.
    m_tintedFor = owner;
    if (colors.empty()) return;
    // With three colours owner 5 takes index 4 % 3 = 1; the clamp gives owner 0 the first colour
    // instead of a huge unsigned index.
    const Color c = colors[static_cast<std::size_t>(std::max(0, owner - 1)) % colors.size()];
    for (const auto& r : tinted)
        if (r) {
            const float a = r->color().a;  // the trail's ghosts keep their own fading
            r->setColor({c.r, c.g, c.b, a});
        }
}

}  // namespace tumblet::net
