#pragma once
// DuoyuyanShipei: puts the Chinese texts on a level's five result labels on a Chinese device; on any
// other device the labels keep the texts of the scene.

#include "game/foundation/Mono.h"

namespace tumblet {
class Text;
}

class DuoyuyanShipei : public Mono {
    TUMBLET_COMPONENT(DuoyuyanShipei)

    tumblet::Ref<tumblet::Text> gameOver;
    tumblet::Ref<tumblet::Text> gongxi;
    tumblet::Ref<tumblet::Text> jixuyouxi;
    tumblet::Ref<tumblet::Text> resetGame;
    tumblet::Ref<tumblet::Text> backMeun;

protected:
    void onStart() override;
};
