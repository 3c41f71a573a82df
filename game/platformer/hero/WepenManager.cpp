/*
 * Exposes a required link to the hero's stats and has no behaviour itself.
 */
#include "game/platformer/hero/WepenManager.h"

#include "engine/reflect/TypeBuilder.h"

#include "game/platformer/hero/PlayerJibenManager.h"

TUMBLET_REFLECT(WepenManager) {
    t.base<Mono>();
    t.field("jibenMsg", &WepenManager::jibenMsg).required();
}
