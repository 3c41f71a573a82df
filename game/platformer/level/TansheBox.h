#pragma once
// TansheBox: a bounce box. When the hero (tag "Player") touches it while it is ready, it throws the
// hero upward at `jumpF` and recovers for `huifuTime` seconds: its collider off, its picture `off`,
// its marker hidden; then it is ready again.
//
// The throw sets the hero's velocity to (0, jumpF) whenever no dash runs, without spending an air
// jump: the box's trigger is reported inside the physics step, before the frame's ground check has
// seen the landing, so the hero's own jump would still read it as airborne.

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/foundation/Mono.h"

class TansheBox : public Mono {
    TUMBLET_COMPONENT(TansheBox)

    /// Recovery time in seconds.
    float huifuTime = 3;
    /// The box has fired and is recovering.
    bool isChufa = false;
    /// The box's picture, and its pictures while ready and while recovering.
    tumblet::Ref<tumblet::SpriteRenderer> tu;
    tumblet::Sprite on;
    tumblet::Sprite off;
    /// The collider switched off while recovering.
    tumblet::Ref<tumblet::BoxCollider2D> tanshe;
    /// Shown only while the box is ready.
    tumblet::Ref<tumblet::GameObject> chufadian;
    /// The upward speed given to the hero.
    float jumpF = 15;

    float timerValue() const { return timer; }

protected:
    void onStart() override;
    void onFixedUpdate() override;
    void onTriggerEnter(tumblet::Collider2D& other) override;

private:
    float timer = 0;
};
