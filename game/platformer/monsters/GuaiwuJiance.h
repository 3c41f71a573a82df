#pragma once
// GuaiwuJiance: a monster's detection area. While a collider with the tag `mubiao` is inside, the
// bound monster chases; the first such collider to leave ends the chase (no count is kept).

#include "game/foundation/Mono.h"
#include "game/platformer/monsters/GuaiwuJilei.h"

#include <string>

class GuaiwuJiance : public Mono {
    TUMBLET_COMPONENT(GuaiwuJiance)

    /// The tag that counts as the target.
    std::string mubiao;
    /// The monster whose isZuizhong this area sets; must be set.
    tumblet::Ref<GuaiwuJilei> binding;

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;
    void onTriggerExit(tumblet::Collider2D& other) override;
};
