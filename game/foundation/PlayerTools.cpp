/*
 * Pushes a caller's 2D body along one axis with an impulse; the shared object is built on first
 * use and holds no state.
 */
#include "game/foundation/PlayerTools.h"

#include "engine/physics/Rigidbody2D.h"

PlayerTools& PlayerTools::getInstance() {
    if (!instance) instance = std::make_unique<PlayerTools>();
    return *instance;
}

void PlayerTools::ZengjiaXFoce(tumblet::Rigidbody2D& rid, float zhi) { rid.addForce({zhi, 0}, tumblet::ForceMode2D::Impulse); }

void PlayerTools::ZengjiaYFoce(tumblet::Rigidbody2D& rid, float zhi) { rid.addForce({0, zhi}, tumblet::ForceMode2D::Impulse); }
