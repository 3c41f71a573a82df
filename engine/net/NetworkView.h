#pragma once
// NetworkView: marks a scene object as one that exists on every player's machine of an online room.
// It carries the object's network-wide id and the player who owns it; only the owner's machine
// drives the object, the others show the copy the owner sends.
//
// Fields: "viewId" (network-wide id, 0 while none is assigned), "ownerId" (the owning player's
// number, 0 for an object of the room itself, which the master client drives) and "localOnly" (parts
// of the object that only the owner's machine shows, such as a hero's on-screen controls: the room
// service deactivates them on copies that another player owns). Dumps also show "isMine".

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/reflect/Reflect.h"

#include <vector>

namespace tumblet {

class GameObject;

class NetworkView : public Component {
    TUMBLET_COMPONENT(NetworkView)
public:
    /// A view made while the room service spawns a copy takes the copy's ids at once, so that the
    /// copy's creation hooks already see who owns it.
    NetworkView();

    /// Network-wide id of the object. Default: 0 (none assigned).
    int viewId = 0;
    /// Number of the player who owns the object; 0: the room's own object. Default: 0.
    int ownerId = 0;
    /// Objects of the copy that only its owner's machine keeps active. Default: empty.
    std::vector<Ref<GameObject>> localOnly;

    /// Whether this machine drives the object: a player's object when that player is this one
    /// (connected or not); a room's object when offline or when this player is the master client.
    bool isMine() const;

    /// True when `object` has a network view that is not this player's: a copy that another player
    /// drives, which local input must never move.
    static bool ownedByOther(const GameObject& object);
};

}  // namespace tumblet
