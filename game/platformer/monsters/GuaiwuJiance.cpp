/*
 * Passes trigger contacts on as the bound monster's isZuizhong flag, which FeixingGuaiwu reads in
 * its physics step to choose between chasing and patrolling.
 */
#include "game/platformer/monsters/GuaiwuJiance.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(GuaiwuJiance) {
    t.base<Mono>();
    t.field("mubiao", &GuaiwuJiance::mubiao);
    t.field("binding", &GuaiwuJiance::binding).required();
}

void GuaiwuJiance::onTriggerEnter(Collider2D& other) {
    if (other.gameObject().tag() == mubiao) binding->isZuizhong = true;
}

void GuaiwuJiance::onTriggerExit(Collider2D& other) {
    // Colliders with other tags leave the chase as it is.
    if (other.gameObject().tag() == mubiao) binding->isZuizhong = false;
}
