/*
 * Starts a new roll-up on every enable, from the score in the shared save record.
 */
#include "game/boxdrop/FenshuGundong.h"

#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameTools.h"
#include "game/foundation/PlayerDataManager.h"

using namespace tumblet;

TUMBLET_REFLECT(FenshuGundong) {
    t.base<Mono>();
    t.field("txt", &FenshuGundong::txt);
}

void FenshuGundong::onEnable() {
    Mono::onEnable();
    const float score = static_cast<float>(PlayerDataManager::Instance().Data().fenshu);
    // Replaces the text of an earlier showing before the tween writes its first step.
    txt->setText("0");
    GameTools::instances().tiaoZi(0, score, *txt);
}
