/*
 * Ties a scene object to its network ids and decides, from the room service's current state,
 * whether this machine drives it.
 */
#include "engine/net/NetworkView.h"

#include "engine/core/GameObject.h"
#include "engine/net/RoomService.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet {

TUMBLET_REFLECT(NetworkView) {
    t.field("viewId", &NetworkView::viewId);
    t.field("ownerId", &NetworkView::ownerId);
    t.field("localOnly", &NetworkView::localOnly);
    t.readOnly("isMine", [](const NetworkView& v) { return v.isMine(); });
}

NetworkView::NetworkView() {
    // Set only while spawnCopy() runs; otherwise the ids stay 0.
    if (const auto pending = RoomService::pendingView()) {
        viewId = pending->viewId;
        ownerId = pending->ownerId;
    }
}

bool NetworkView::isMine() const {
    if (ownerId == 0) return !RoomService::isConnected() || RoomService::isMasterClient();
    return ownerId == RoomService::localPlayerId();
}

bool NetworkView::ownedByOther(const GameObject& object) {
    const NetworkView* view = object.getComponent<NetworkView>();
    // An object without a view belongs to nobody else, so the answer is false.
    return view && !view->isMine();
}

}  // namespace tumblet
