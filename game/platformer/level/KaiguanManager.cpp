/*
 * Fires once on the hero's contact and remembers it in ischufa, which is exposed read-only and
 * which no method here clears.
 */
#include "game/platformer/level/KaiguanManager.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(KaiguanManager) {
    t.base<Mono>();
    t.field("box", &KaiguanManager::box);
    t.field("img", &KaiguanManager::img).required();
    t.field("tu", &KaiguanManager::tu);
    t.readOnly("ischufa", [](const KaiguanManager& k) { return k.ischufa; });
}

void KaiguanManager::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    // Once ischufa is set, later entries leave here, so the sprite and gravity scale are not
    // written again.
    if (other.gameObject().tag() != "Player" || ischufa) return;
    img->sprite = tu;
    box->setGravityScale(5);
    ischufa = true;
}
