/*
 * Covers a level's start with a mask that fades out while a checkpoint caption stays longer and
 * then fades. onStart sets both opaque and resets m_time, which onUpdate advances in unscaled time
 * to derive both alphas.
 */
#include "game/platformer/level/ChongshengTishi.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/ui/DuoyuWenben.h"

#include <algorithm>

using namespace tumblet;

TUMBLET_REFLECT(ChongshengTishi) {
    t.base<Mono>();
    t.field("mengban", &ChongshengTishi::mengban);
    t.field("wenzi", &ChongshengTishi::wenzi);
    t.field("wenziZu", &ChongshengTishi::wenziZu);
    t.field("yinxiao", &ChongshengTishi::yinxiao);
    t.field("jianbianTime", &ChongshengTishi::jianbianTime);
    t.field("xianshiTime", &ChongshengTishi::xianshiTime);
    t.readOnly("chongsheng", [](const ChongshengTishi& c) { return c.m_respawn; });
}

void ChongshengTishi::onStart() {
    Mono::onStart();
    const std::string& level = SceneManager::activeSceneName();
    // Compared before s_lastLevel is overwritten; the same name twice running means a reload,
    // which alone plays the sound.
    m_respawn = level == s_lastLevel;
    s_lastLevel = level;
    m_time = 0;
    if (mengban) mengban->setAlpha(1);
    if (wenziZu) wenziZu->setAlpha(1);
    const int index = PlayerDataManager::Instance().Data().currPos;
    if (wenzi) wenzi->setText(DuoyuWenben::textWithNumber("PlatformerCheckpoint", index + 1));
    if (m_respawn && yinxiao) yinxiao->play();
}

void ChongshengTishi::onUpdate() {
    Mono::onUpdate();
    // Tested before time advances, so the last frame that runs has passed the end and leaves the
    // caption at 0.
    if (m_time > jianbianTime + xianshiTime + 0.4f) return;
    m_time += Time::unscaledDeltaTime();
    // The lower bound avoids dividing by zero when jianbianTime is 0.
    if (mengban) mengban->setAlpha(1 - m_time / std::max(jianbianTime, 0.01f));
    if (wenziZu) wenziZu->setAlpha(std::clamp(1 - (m_time - jianbianTime - xianshiTime) / 0.4f, 0.0f, 1.0f));
}
