/*
 * Lets the arrow keys move groups of objects while the module is occupied. The trigger methods
 * only set isChufa; onFixedUpdate acts on it, so the picture and the movement follow at a physics
 * step.
 */
#include "game/platformer/level/KongzhiMokuai.h"

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"

using namespace tumblet;

TUMBLET_REFLECT(KongzhiMokuai) {
    t.base<Mono>();
    t.field("upList", &KongzhiMokuai::upList);
    t.field("downList", &KongzhiMokuai::downList);
    t.field("leftList", &KongzhiMokuai::leftList);
    t.field("rightList", &KongzhiMokuai::rightList);
    t.field("speed", &KongzhiMokuai::speed);
    t.field("isChufa", &KongzhiMokuai::isChufa);
    t.field("anniu", &KongzhiMokuai::anniu);
    t.field("anOn", &KongzhiMokuai::anOn);
    t.field("anOff", &KongzhiMokuai::anOff);
}

namespace {

// Shared by enter and exit so that the same tags switch the module on and off.
bool activates(const Collider2D& other) {
    const std::string& tag = other.gameObject().tag();
    return tag == "Player" || tag == "pingtai";
}

// Adds the offset to each local position, so the direction follows the axes of each object's
// parent.
void moveAll(List<Ref<GameObject>>& group, Vec3 by) {
    for (const Ref<GameObject>& o : group) {
        Transform& t = o->transform();
        t.setLocalPosition(t.localPosition() + by);
    }
}

}  // namespace

void KongzhiMokuai::onFixedUpdate() {
    Mono::onFixedUpdate();
    if (!isChufa) {
        anniu->sprite = anOff;
        return;
    }
    anniu->sprite = anOn;
    // One group moves per step: with Up and Right held, only upList moves, even if it is empty.
    // The speed is not scaled by time, so 0.1 at steps of 0.02 s gives 5 units per second.
    if (Input::getKey(Key::Up)) moveAll(upList, {0, speed, 0});
    else if (Input::getKey(Key::Down)) moveAll(downList, {0, -speed, 0});
    else if (Input::getKey(Key::Left)) moveAll(leftList, {-speed, 0, 0});
    else if (Input::getKey(Key::Right)) moveAll(rightList, {speed, 0, 0});
}

void KongzhiMokuai::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    if (activates(other)) isChufa = true;
}

void KongzhiMokuai::onTriggerExit(Collider2D& other) {
    Mono::onTriggerExit(other);
    if (activates(other)) isChufa = false;
}
