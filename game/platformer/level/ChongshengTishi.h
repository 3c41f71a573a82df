#pragma once
// ChongshengTishi: how a platformer level opens, after a death as on the first entry. The level's
// reload itself is the hero's (a death zone or empty health loads the scene again at once); this
// behaviour, in the reloaded scene, opens it with a short fade from black (`mengban`), a line naming
// the checkpoint the hero stands at ("checkpoint 2", the text table's "PlatformerCheckpoint" with
// the saved index counted from 1) that shows for `xianshiTime` seconds and fades, and the respawn
// sound when the level is the one that was open before (a death or a checkpoint reload, not the
// first entry). Everything runs in unscaled time, so a hit-stop or a pause does not hold it.

#include "engine/audio/AudioSource.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/foundation/Mono.h"

#include <string>

class ChongshengTishi : public Mono {
    TUMBLET_COMPONENT(ChongshengTishi)

    /// The black cover that fades out as the level opens.
    tumblet::Ref<tumblet::CanvasGroup> mengban;
    /// The line naming the checkpoint, and its opacity group.
    tumblet::Ref<tumblet::Text> wenzi;
    tumblet::Ref<tumblet::CanvasGroup> wenziZu;
    /// The respawn sound.
    tumblet::Ref<tumblet::AudioSource> yinxiao;
    /// Seconds of the fade from black; seconds the line shows before it fades (over 0.4 s).
    float jianbianTime = 0.6f;
    float xianshiTime = 1.6f;

    /// Whether this opening is a reload of the level that was open before.
    bool chongsheng() const { return m_respawn; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    float m_time = 0;
    bool m_respawn = false;
    static inline std::string s_lastLevel;  // the level that opened last (a reload finds its own name)
};
