/*
 * Registers alpha as a property rather than a field, so values written through reflection are
 * clamped by setAlpha too.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/reflect/TypeBuilder.h"

namespace tumblet {

TUMBLET_REFLECT(CanvasGroup) {
    t.property(
        "alpha", [](const CanvasGroup& g) { return g.alpha(); }, [](CanvasGroup& g, float a) { g.setAlpha(a); });
    t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    t.method("setAlpha", &CanvasGroup::setAlpha);
}

}  // namespace tumblet
