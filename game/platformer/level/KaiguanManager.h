#pragma once
// KaiguanManager: a one-shot switch. The first time the hero (tag "Player") enters its trigger
// area, its picture changes to `tu` and the box `box` starts to fall under gravity scale 5.

#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "game/foundation/Mono.h"

class KaiguanManager : public Mono {
    TUMBLET_COMPONENT(KaiguanManager)

    /// The box that is released; must be set.
    tumblet::Ref<tumblet::Rigidbody2D> box;
    /// The switch's picture and the picture shown once it has fired.
    tumblet::Ref<tumblet::SpriteRenderer> img;
    tumblet::Sprite tu;

    bool fired() const { return ischufa; }

protected:
    void onTriggerEnter(tumblet::Collider2D& other) override;

private:
    bool ischufa = false;
};
