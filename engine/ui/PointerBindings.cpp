#include "engine/ui/PointerEvents.h"

namespace tumblet {

TUMBLET_REFLECT(PointerBindings) {
    t.field("onPress", &PointerBindings::onPress);
    t.field("onRelease", &PointerBindings::onRelease);
}

void PointerBindings::onPointerDown(const PointerEventData&) {
    for (const UiBinding& b : onPress) b.invoke("onPress");
}

void PointerBindings::onPointerUp(const PointerEventData&) {
    for (const UiBinding& b : onRelease) b.invoke("onRelease");
}

} // namespace tumblet
