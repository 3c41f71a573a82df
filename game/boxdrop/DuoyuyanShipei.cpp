/*
 * Runs once at the start hook and leaves every label alone unless isChineseDevice, shared with the
 * title menu, says yes.
 */
#include "game/boxdrop/DuoyuyanShipei.h"

#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"
#include "game/boxdrop/TiaozhuanJiemian.h"

using namespace tumblet;

TUMBLET_REFLECT(DuoyuyanShipei) {
    t.base<Mono>();
    t.field("gameOver", &DuoyuyanShipei::gameOver);
    t.field("gongxi", &DuoyuyanShipei::gongxi);
    t.field("jixuyouxi", &DuoyuyanShipei::jixuyouxi);
    t.field("resetGame", &DuoyuyanShipei::resetGame);
    t.field("backMeun", &DuoyuyanShipei::backMeun);
}

// On a Chinese device all five references must be set by now, as they are used unchecked;
// elsewhere none is touched.
void DuoyuyanShipei::onStart() {
    Mono::onStart();
    if (!isChineseDevice()) return;
    gameOver->setText("游戏结束");
    gongxi->setText("恭喜过关");
    jixuyouxi->setText("继续游戏");
    resetGame->setText("重新开始");
    backMeun->setText("返回主菜单");
}
