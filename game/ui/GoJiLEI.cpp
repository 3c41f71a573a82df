/*
 * Switches two linked objects on or off together; no open state is kept, so repeating a call just
 * sets the same states again.
 */
#include "game/ui/GoJiLEI.h"

#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

void GoJiLEI::Open() {
    yinying->setActive(true);
    xianshi->setActive(true);
}

void GoJiLEI::Close() {
    yinying->setActive(false);
    xianshi->setActive(false);
}

TUMBLET_REFLECT(GoJiLEI) {
    t.base<Mono>();
    t.field("xianshi", &GoJiLEI::xianshi);
    t.field("yinying", &GoJiLEI::yinying);
    t.method("Open", &GoJiLEI::Open);
    t.method("Close", &GoJiLEI::Close);
}
