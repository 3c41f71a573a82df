/*
 * Polls one key each frame and, on the frame it goes down, searches the engine's animators afresh,
 * so critters that came or went since the last press need no registration here.
 */
#include "game/animdemo/AnimDemoKeys.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet {

TUMBLET_REFLECT(AnimDemoKeys) {
    t.field("key", &AnimDemoKeys::key);
    t.field("controller", &AnimDemoKeys::controller);
    t.field("trigger", &AnimDemoKeys::trigger);
}

void AnimDemoKeys::onUpdate() {
    if (!Input::getKeyDown(key)) return;
    for (Animator* a : Engine::current().findObjectsOfType<Animator>())
        if (a->isActiveAndEnabled() && a->controllerName() == controller) a->setTrigger(trigger);
}

}  // namespace tumblet
