#include "engine/ui/PointerShield.h"

namespace tumblet {

TUMBLET_REFLECT(PointerShield) {}

} // namespace tumblet
