/*
 * Shows the score held in PlayerDataManager's record and runs the result buttons. reStart reloads
 * the scene, while zailaiyici resets the same scene at once and leaves two later steps to delayed
 * calls. It works through the shared instances of BoxPlayer, PlayerMoveManager and
 * CameraPmManager.
 */
#include "game/boxdrop/UiShuju.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/boxdrop/BoxPlayer.h"
#include "game/boxdrop/CameraPmManager.h"
#include "game/boxdrop/PlayerMoveManager.h"
#include "game/foundation/PlayerDataManager.h"

#include <string>

using namespace tumblet;

TUMBLET_REFLECT(UiShuju) {
    t.base<Mono>();
    t.field("ui", &UiShuju::ui);
    t.field("player", &UiShuju::player);
    t.field("chushi", &UiShuju::chushi);
    t.field("hideList", &UiShuju::hideList);
    t.method("reStart", &UiShuju::reStart);
    t.method("backMeue", &UiShuju::backMeue);
    t.method("zailaiyici", &UiShuju::zailaiyici);
    t.method("yanchiJiesuan", &UiShuju::yanchiJiesuan);
    t.method("yanchixiangjio", &UiShuju::yanchixiangjio);
}

void UiShuju::onStart() {
    Mono::onStart();
    // Runs once per scene load, so a reload clears the score and a replay in place keeps it.
    PlayerDataManager::Instance().Data().fenshu = 0;
    PlayerDataManager::Instance().SaveData();
}

void UiShuju::onUpdate() {
    Mono::onUpdate();
    ui->setText(std::to_string(PlayerDataManager::Instance().Data().fenshu));
}

void UiShuju::reStart() {
    BoxPlayer::instance->isGameOver = true;
    SceneManager::reloadActiveScene();
}

void UiShuju::backMeue() { SceneManager::loadScene("start"); }

void UiShuju::zailaiyici() {
    // Both calls are found by name, so the strings must match those registered above.
    invoke("yanchiJiesuan", 0.1f);
    invoke("yanchixiangjio", 2.0f);
    // The camera follows at 30 until yanchixiangjio lowers the speed two seconds later.
    CameraPmManager::instance->speed = 30;
    PlayerMoveManager& mover = *PlayerMoveManager::instance;
    // Reverses the swap that PlayerMoveManager made when the ball was released.
    mover.hideBox->setActive(false);
    mover.zuduan->setActive(true);
    mover.showBox->setActive(true);
    player->transform().setPosition(chushi->position());
    for (const Ref<GameObject>& g : hideList) g->setActive(false);
}

// PlayerMoveManager ignores the pointer while isGameOver is false; this call lets it aim again.
void UiShuju::yanchiJiesuan() {
    BoxPlayer& ball = *BoxPlayer::instance;
    ball.isGameOver = true;
    ball.tshijian = 6;
}

void UiShuju::yanchixiangjio() { CameraPmManager::instance->speed = 5; }
