#pragma once
// BoxShengcheng: the box field of a level. On its first frame it shows the stock and scatters
// `geshu` boxes at random in its rectangle; once the ball has been released, every press of the
// pointer places one more box at the pointer from the stock `playerGener`. It also keeps the list
// of live fragments, which caps the bursts.

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/List.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class Text;
}

class BoxShengcheng : public Mono {
    TUMBLET_COMPONENT(BoxShengcheng)

    /// The last field spawner created; never cleared.
    static inline tumblet::Ref<BoxShengcheng> instance;

    /// The box template, for the field and for every placed box.
    tumblet::Template yuzhiti;
    /// Boxes in the initial field; also the level's target score.
    int geshu = 150;
    /// The field rectangle, world units.
    float xianzhiX = -1.749f;
    float xianzhiXEnd = 1.749f;
    float xianzhiY = -4.745f;
    float xianzhiYEnd = 13.89f;
    /// Boxes the player may still place.
    int playerGener = 10;
    /// Shows the stock as "x <n>".
    tumblet::Ref<tumblet::Text> updateUi;
    /// Every live fragment, in spawn order (each removes itself when destroyed).
    tumblet::List<tumblet::Ref<tumblet::GameObject>> xisa;

    /// Spawns one box at a random point of the rectangle.
    void shengchengHezi();
    /// Rewrites the stock label (for binding to controls).
    void changeUi();

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
};
