/*
 * Registers the two behaviour bases; neither adds reflected fields.
 */
#include "game/foundation/Mono.h"

#include "engine/reflect/TypeBuilder.h"

#include "game/foundation/NodeMono.h"

TUMBLET_REFLECT(Mono) {}
TUMBLET_REFLECT(NodeMono) { t.base<Mono>(); }
