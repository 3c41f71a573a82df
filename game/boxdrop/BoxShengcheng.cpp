#include "game/boxdrop/BoxShengcheng.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/boxdrop/BofangYinxiao.h"
#include "game/boxdrop/BoxPlayer.h"

#include <string>

using namespace tumblet;

TUMBLET_REFLECT(BoxShengcheng) {
    t.base<Mono>();
    t.field("yuzhiti", &BoxShengcheng::yuzhiti);
    t.field("geshu", &BoxShengcheng::geshu);
    t.field("xianzhiX", &BoxShengcheng::xianzhiX);
    t.field("xianzhiXEnd", &BoxShengcheng::xianzhiXEnd);
    t.field("xianzhiY", &BoxShengcheng::xianzhiY);
    t.field("xianzhiYEnd", &BoxShengcheng::xianzhiYEnd);
    t.field("playerGener", &BoxShengcheng::playerGener);
    t.field("updateUi", &BoxShengcheng::updateUi);
    t.field("xisa", &BoxShengcheng::xisa);
    t.method("shengchengHezi", &BoxShengcheng::shengchengHezi);
    t.method("changeUi", &BoxShengcheng::changeUi);
}

void BoxShengcheng::onCreate() {
    Mono::onCreate();
    instance = Ref<BoxShengcheng>(this);
}

void BoxShengcheng::onStart() {
    Mono::onStart();
    changeUi();
    for (int i = 0; i < geshu; ++i) shengchengHezi();
}

void BoxShengcheng::shengchengHezi() {
    // The copy is made where it belongs (the template's own pose would place its collider at the
    // origin first, and every box would then move). A box draws no random numbers when it is made,
    // so drawing the point first leaves the random sequence as it was.
    const float x = Random::range(xianzhiX, xianzhiXEnd);
    const float y = Random::range(xianzhiY, xianzhiYEnd);
    instantiate(yuzhiti, Vec3{x, y, 0});
}

void BoxShengcheng::changeUi() { updateUi->setText("x " + std::to_string(playerGener)); }

void BoxShengcheng::onUpdate() {
    Mono::onUpdate();
    if (!Input::getMouseButtonDown(0) || BoxPlayer::instance->isGameOver || playerGener < 1) return;

    BofangYinxiao::instance->yinxiao[0]->play();
    const Vec3 world = Ref<Camera>(Camera::main())->screenToWorldPoint(Input::mousePosition());
    instantiate(yuzhiti, Vec3{world.x, world.y, 0});
    playerGener -= 1;
    changeUi();
}
