#pragma once
// TiaozhuanJiemian: the title menu. Its operations are bound to the menu's buttons: the four levels
// and quitting. On a Chinese device it puts the Chinese texts on the quit button and the title.

#include "game/foundation/Mono.h"

namespace tumblet {
class Text;
}

class TiaozhuanJiemian : public Mono {
    TUMBLET_COMPONENT(TiaozhuanJiemian)

    /// The quit button's label and the game's title.
    tumblet::Ref<tumblet::Text> exit;
    tumblet::Ref<tumblet::Text> biaoti;

    void jump150();
    void jump300();
    void jump500();
    void jump1000();
    /// Quits the app (no effect where the platform does not let an app quit itself).
    void touchuyouxi();

protected:
    void onStart() override;
};

/// Chinese, Chinese Simplified or Chinese Traditional.
bool isChineseDevice();
