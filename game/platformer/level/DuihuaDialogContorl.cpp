/*
 * Runs a dialogue from trigger contacts and key presses. The trigger methods set isFanwei, which
 * gates the key check in onUpdate, and biaoshi carries the place in the list from one press to the
 * next.
 */
#include "game/platformer/level/DuihuaDialogContorl.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(DuihuaDialogContorl) {
    t.base<Mono>();
    t.field("duihua", &DuihuaDialogContorl::duihua).required();
    t.field("duihuak", &DuihuaDialogContorl::duihuak).required();
    t.field("e", &DuihuaDialogContorl::e).required();
    t.field("duihuaList", &DuihuaDialogContorl::duihuaList).required();
    t.field("biaoshi", &DuihuaDialogContorl::biaoshi);
    t.field("isFanwei", &DuihuaDialogContorl::isFanwei);
    t.field("layer", &DuihuaDialogContorl::layer);
}

void DuihuaDialogContorl::onUpdate() {
    Mono::onUpdate();
    if (!isFanwei || !Input::getKeyDown(Key::E)) return;
    duihuak->setActive(true);
    // The prompt stays hidden after the first press until the hero leaves and enters again.
    e->setActive(false);
    duihua->setText(duihuaList[biaoshi]);
    biaoshi += 1;
    // Wraps after the line is shown: with three lines, the third press shows index 2, then 3
    // becomes 0.
    if (biaoshi >= duihuaList.count()) biaoshi = 0;
}

void DuihuaDialogContorl::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    if (other.gameObject().layer() != layer) return;
    e->setActive(true);
    isFanwei = true;
}

void DuihuaDialogContorl::onTriggerExit(Collider2D& other) {
    Mono::onTriggerExit(other);
    if (other.gameObject().layer() != layer) return;
    e->setActive(false);
    duihuak->setActive(false);
    isFanwei = false;
    biaoshi = 0;
}
