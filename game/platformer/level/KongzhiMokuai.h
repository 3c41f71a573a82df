#pragma once
// KongzhiMokuai: a control module. While the hero or a platform (tag "Player" or "pingtai") stands
// in its area the button shows `anOn` and, each physics step, the first held arrow key (Up, Down,
// Left, Right, in that order) moves its group by `speed` in local units; otherwise the button
// shows `anOff`. The last enter or leave decides: one leaving turns it off even if another is
// still inside.

#include "engine/core/GameObject.h"
#include "engine/core/List.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/foundation/Mono.h"

class KongzhiMokuai : public Mono {
    TUMBLET_COMPONENT(KongzhiMokuai)

    /// The groups moved by the Up, Down, Left and Right arrows.
    tumblet::List<tumblet::Ref<tumblet::GameObject>> upList, downList, leftList, rightList;
    /// Distance per physics step, local units.
    float speed = 0.1f;
    /// The hero or a platform is inside.
    bool isChufa = false;
    /// The button picture and its two sprites.
    tumblet::Ref<tumblet::SpriteRenderer> anniu;
    tumblet::Sprite anOn;
    tumblet::Sprite anOff;

protected:
    void onFixedUpdate() override;
    void onTriggerEnter(tumblet::Collider2D& other) override;
    void onTriggerExit(tumblet::Collider2D& other) override;
};
