/*
 * Registers a component without fields: its presence on an object is all it states.
 */
#include "engine/ui/PointerShield.h"

#include "engine/reflect/TypeBuilder.h"

namespace tumblet {

TUMBLET_REFLECT(PointerShield) {}

}  // namespace tumblet
