/*
 * Runs the ball's round timer and power-up clock from the frame update, while other components
 * drive it through the static instance: a struck box calls changeMsg, and a collected power-up
 * sets buff and isGetBuff, then calls chuliBuff. Both clocks count down in frame time and are
 * refilled at the moment they are found expired, so the next run starts from a full value. The
 * score is kept in PlayerDataManager, the target and the stock of boxes in BoxShengcheng.
 */
#include "game/boxdrop/BoxPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/boxdrop/BoxShengcheng.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/foundation/PlayerTools.h"

#include <string>

using namespace tumblet;

TUMBLET_REFLECT(BoxPlayer) {
    t.base<Mono>();
    t.field("isGameOver", &BoxPlayer::isGameOver);
    t.field("jisui", &BoxPlayer::jisui);
    t.field("tshijian", &BoxPlayer::tshijian);
    t.field("overShow", &BoxPlayer::overShow);
    t.field("overShowBtn", &BoxPlayer::overShowBtn);
    t.field("overShowFs", &BoxPlayer::overShowFs);
    t.field("guoguan", &BoxPlayer::guoguan);
    t.field("gongxi", &BoxPlayer::gongxi);
    t.field("r2d", &BoxPlayer::r2d);
    t.field("xisaAu", &BoxPlayer::xisaAu);
    t.field("chushi", &BoxPlayer::chushi);
    t.field("endZli", &BoxPlayer::endZli);
    t.field("buff", &BoxPlayer::buff);
    t.field("isGetBuff", &BoxPlayer::isGetBuff);
    t.field("chixu", &BoxPlayer::chixu);
    t.method("chuliBuff", &BoxPlayer::chuliBuff);
    t.method("chuliBuffJieshu", &BoxPlayer::chuliBuffJieshu);
    t.method("zaicifashe", &BoxPlayer::zaicifashe);
    t.method("changeMsg", &BoxPlayer::changeMsg);
    t.method("jisuiPlay", &BoxPlayer::jisuiPlay);
}

namespace {

/// The body on the ball's own object (the power-ups reach it directly, not through r2d).
Rigidbody2D& ownBody(const BoxPlayer& ball) { return *Ref<Rigidbody2D>(ball.gameObject().getComponent<Rigidbody2D>()); }

}  // namespace

void BoxPlayer::onStart() {
    Mono::onStart();
    instance = Ref<BoxPlayer>(this);
}

void BoxPlayer::onUpdate() {
    Mono::onUpdate();
    if (isGameOver) return;

    // The frame that uses up the timer only subtracts; the result follows on the next update. With
    // 0.01 s left and a 0.016 s frame the timer becomes -0.006, and the next frame takes the else
    // branch.
    if (tshijian > 0) {
        tshijian -= Time::deltaTime();
    } else {
        // Without this refill the else branch would run again on every following frame.
        tshijian = 2;
        if (PlayerDataManager::Instance().Data().fenshu < BoxShengcheng::instance->geshu) {
            overShow->setActive(true);
            overShowBtn->setActive(true);
            overShowFs->setActive(true);
            guoguan->setActive(true);
        } else {
            overShowBtn->setActive(true);
            overShowFs->setActive(true);
            gongxi->setActive(true);
            guoguan->setActive(true);
        }
    }

    if (isGetBuff) {
        if (chixu > 0) {
            chixu -= Time::deltaTime();
        } else {
            // BuffMsg::onTap relies on this refill, since it starts a power-up without setting
            // chixu itself.
            chixu = 3;
            chuliBuffJieshu();
            isGetBuff = false;
        }
    }
}

void BoxPlayer::chuliBuff() {
    switch (buff) {
    case BuffMeiju::bianda: transform().setLocalScale({1, 1, 1}); break;
    case BuffMeiju::bianxiao: transform().setLocalScale({0.3f, 0.3f, 0.3f}); break;
    case BuffMeiju::zengjiazhongli: ownBody(*this).setGravityScale(endZli); break;
    case BuffMeiju::xiangzijiajia: {
        BoxShengcheng& field = *BoxShengcheng::instance;
        // The upper bound is left out of the integer range, so a stock of 10 becomes 11 to 14.
        field.playerGener += Random::range(1, 5);
        field.updateUi->setText("x " + std::to_string(field.playerGener));
        break;
    }
    }
}

// Reads buff to choose what to undo, so buff must still hold the kind that was applied. The size
// goes back to a fixed 0.5 rather than to a remembered scale, and added boxes stay in the stock.
void BoxPlayer::chuliBuffJieshu() {
    switch (buff) {
    case BuffMeiju::bianda:
    case BuffMeiju::bianxiao: transform().setLocalScale({0.5f, 0.5f, 0.5f}); break;
    case BuffMeiju::zengjiazhongli: ownBody(*this).setGravityScale(chushi); break;
    case BuffMeiju::xiangzijiajia: break;
    }
}

void BoxPlayer::zaicifashe() { PlayerTools::getInstance().ZengjiaYFoce(*r2d, 10); }

void BoxPlayer::changeMsg() {
    // Set, not added to, so quick strikes do not pile up time: a strike with 2.4 s left gives 3 s,
    // not 5.4.
    tshijian = 3;
    PlayerDataManager::Instance().Data().fenshu += 1;
    PlayerDataManager::Instance().SaveData();
}

void BoxPlayer::jisuiPlay() { jisui->play(); }
