/*
 * Gives the scene one place to raise error notices and to switch panel pairs on or off, with no
 * record kept of either.
 */
#include "game/ui/GameManager.h"

#include "engine/core/SceneManager.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/ui/ErrorContorl.h"

using namespace tumblet;

void GameManager::onStart() {
    Mono::onStart();
    instance = Ref<GameManager>(this);
}

void GameManager::onUpdate() { Mono::onUpdate(); }

void GameManager::GenterError(std::string msg) {
    // The message goes to the copy's own ErrorContorl, so the template's label stays untouched and
    // each notice runs its own countdown.
    GameObject& notice = instantiate(go, &*parent);
    // A template without an ErrorContorl fails here, after the copy exists.
    Ref<ErrorContorl>(notice.getComponent<ErrorContorl>())->chushihua(std::move(msg));
}

// Repeats the calls of GoJiLEI::Open instead of calling it, so a change to Open has to be made
// here as well.
void GameManager::OpenPlant(Ref<GoJiLEI> jilei) {
    jilei->yinying->setActive(true);
    jilei->xianshi->setActive(true);
}

void GameManager::ClosePlant(Ref<GoJiLEI> jilei) {
    jilei->yinying->setActive(false);
    jilei->xianshi->setActive(false);
}

TUMBLET_REFLECT(GameManager) {
    t.base<Mono>();
    t.field("parent", &GameManager::parent);
    t.field("go", &GameManager::go);
    t.method("GenterError", &GameManager::GenterError);
    t.method("OpenPlant", &GameManager::OpenPlant);
    t.method("ClosePlant", &GameManager::ClosePlant);
}
