#pragma once
// NodeMono: a Mono with shortcuts to its own scene object and transform.

#include "engine/core/GameObject.h"
#include "game/foundation/Mono.h"

class NodeMono : public Mono {
    TUMBLET_COMPONENT(NodeMono)
    /// The transform of this behaviour's own scene object.
    tumblet::Transform& ThisTransform() const { return transform(); }
    /// This behaviour's own scene object.
    tumblet::GameObject& ThisSceneObjects() const { return gameObject(); }
};
