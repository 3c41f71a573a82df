/*
 * Turns door flags set from outside into a room's label, door count and open doors. UpdateRooms
 * reads the flags and the room's position, so both must be final before it is called. The trigger
 * then hands the room's transform to the shared camera manager.
 */
#include "game/rooms/Room.h"

#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/TextMesh.h"
#include "game/boxdrop/CameraPmManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace tumblet;

TUMBLET_REFLECT(Room) {
    t.base<Mono>();
    t.field("menL", &Room::menL);
    t.field("menR", &Room::menR);
    t.field("menT", &Room::menT);
    t.field("menB", &Room::menB);
    t.field("menBoL", &Room::menBoL);
    t.field("menBoR", &Room::menBoR);
    t.field("menBoT", &Room::menBoT);
    t.field("menBoB", &Room::menBoB);
    t.field("wenben", &Room::wenben);
    t.field("doorNum", &Room::doorNum);
    t.field("biaoshi", &Room::biaoshi);
}

void Room::onStart() {
    Mono::onStart();
    menL->setActive(menBoL);
    menR->setActive(menBoR);
    menT->setActive(menBoT);
    menB->setActive(menBoB);
}

namespace {

/// A coordinate in grid steps, rounded to the nearest step and made non-negative; a quotient that
/// is not a number (a step of 0 at 0) counts 0, one out of range the largest int.
int wholeSteps(float q) {
    const double r = std::fabs(std::round(static_cast<double>(q)));
    // Both tests come before the cast, because casting NaN or a value too large for int is
    // undefined; infinity takes the second one.
    if (std::isnan(r)) return 0;
    if (r >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

}  // namespace

void Room::UpdateRooms(float pianyiX, float pianyiY) {
    const Vec3 p = transform().position();
    // Summed as long long, since two terms at the int limit would overflow. With steps 7 and 5, a
    // room at (-14, 5) gives 2 + 1 = 3.
    const long long steps = static_cast<long long>(wholeSteps(p.x / pianyiX)) + wholeSteps(p.y / pianyiY);
    biaoshi = static_cast<int>(std::min<long long>(steps, std::numeric_limits<int>::max()));
    wenben->setText(std::to_string(biaoshi));
    // Adds to the old count, so a second call would count the same doors twice.
    if (menBoL) doorNum += 1;
    if (menBoR) doorNum += 1;
    if (menBoT) doorNum += 1;
    if (menBoB) doorNum += 1;
}

void Room::onTriggerEnter(Collider2D& other) {
    if (!other.compareTag("Player")) return;
    CameraPmManager::instance->mubiao = Ref<Transform>(&transform());
}
