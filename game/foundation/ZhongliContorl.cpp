/*
 * Sets the sign of a body's gravity scale from a flag: zhongli 2 becomes -2 when topB is true.
 */
#include "game/foundation/ZhongliContorl.h"

#include "engine/physics/Rigidbody2D.h"

ZhongliContorl& ZhongliContorl::getInstance() {
    if (!instance) instance = std::make_unique<ZhongliContorl>();
    return *instance;
}

void ZhongliContorl::genggaizhongli(bool topB, tumblet::Rigidbody2D& rid, float zhongli) {
    rid.setGravityScale(topB ? -zhongli : zhongli);
}
