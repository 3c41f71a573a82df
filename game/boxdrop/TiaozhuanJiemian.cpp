/*
 * Loads the level scenes by name and quits on request, through methods registered for the menu's
 * buttons. It also holds isChineseDevice, the one language test that both this menu and
 * DuoyuyanShipei use.
 */
#include "game/boxdrop/TiaozhuanJiemian.h"

#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"

using namespace tumblet;

TUMBLET_REFLECT(TiaozhuanJiemian) {
    t.base<Mono>();
    t.field("exit", &TiaozhuanJiemian::exit);
    t.field("biaoti", &TiaozhuanJiemian::biaoti);
    // The methods are registered under these strings, so a binding by name depends on them staying
    // the same.
    t.method("jump150", &TiaozhuanJiemian::jump150);
    t.method("jump300", &TiaozhuanJiemian::jump300);
    t.method("jump500", &TiaozhuanJiemian::jump500);
    t.method("jump1000", &TiaozhuanJiemian::jump1000);
    t.method("touchuyouxi", &TiaozhuanJiemian::touchuyouxi);
}

bool isChineseDevice() {
    const SystemLanguage l = Application::systemLanguage();
    return l == SystemLanguage::Chinese || l == SystemLanguage::ChineseSimplified || l == SystemLanguage::ChineseTraditional;
}

void TiaozhuanJiemian::onStart() {
    Mono::onStart();
    if (!isChineseDevice()) return;
    exit->setText("退出");
    biaoti->setText("Tumblet");
}

// Each string must match a scene's name. Xisa also compares the active scene with "1000" to
// shorten its fragments' lives, so a rename there has to be made in both places.
void TiaozhuanJiemian::jump150() { SceneManager::loadScene("150"); }
void TiaozhuanJiemian::jump300() { SceneManager::loadScene("300"); }
void TiaozhuanJiemian::jump500() { SceneManager::loadScene("500"); }
void TiaozhuanJiemian::jump1000() { SceneManager::loadScene("1000"); }
void TiaozhuanJiemian::touchuyouxi() { Application::quit(); }
