#pragma once
// UiShuju: the score of a level and its result buttons. On its first frame it sets the score to 0
// and saves; each frame it shows the score. The buttons restart the level, replay in place (the
// ball back at its start, the result objects hidden, score and field kept) or go back to the menu.

#include "engine/core/GameObject.h"
#include "engine/core/List.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class Text;
}

class UiShuju : public Mono {
    TUMBLET_COMPONENT(UiShuju)

    /// Shows the score.
    tumblet::Ref<tumblet::Text> ui;
    /// The ball, its starting point, and the objects the replay hides (the result objects).
    tumblet::Ref<tumblet::GameObject> player;
    tumblet::Ref<tumblet::Transform> chushi;
    tumblet::List<tumblet::Ref<tumblet::GameObject>> hideList;

    /// Puts the ball into waiting and reloads the active scene.
    void reStart();
    /// Loads the title menu.
    void backMeue();
    /// Replay in place; schedules yanchiJiesuan after 0.1 s and yanchixiangjio after 2 s.
    void zailaiyici();
    /// The ball waits again, with a round timer of 6 seconds.
    void yanchiJiesuan();
    /// The follow camera's speed back to 5.
    void yanchixiangjio();

protected:
    void onStart() override;
    void onUpdate() override;
};
