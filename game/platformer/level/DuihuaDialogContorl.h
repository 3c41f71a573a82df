#pragma once
// DuihuaDialogContorl: a talking sign. While an object on layer `layer` (the hero) is in its area
// the key prompt `e` shows; each E press opens the box `duihuak` and shows the next line of
// `duihuaList` in `duihua`, cycling to the first after the last. Leaving closes both and starts
// the dialogue over.

#include "engine/core/GameObject.h"
#include "engine/core/List.h"
#include "engine/render/TextMesh.h"
#include "game/foundation/Mono.h"

#include <string>

class DuihuaDialogContorl : public Mono {
    TUMBLET_COMPONENT(DuihuaDialogContorl)

    /// Where the current line is shown.
    tumblet::Ref<tumblet::TextMesh> duihua;
    /// The dialogue box and the key prompt.
    tumblet::Ref<tumblet::GameObject> duihuak;
    tumblet::Ref<tumblet::GameObject> e;
    /// The lines, in order.
    tumblet::List<std::string> duihuaList;
    /// The line the next E press shows.
    int biaoshi = 0;
    /// The hero is in range.
    bool isFanwei = false;
    /// The layer whose objects count as the hero.
    int layer = 0;

protected:
    void onUpdate() override;
    void onTriggerEnter(tumblet::Collider2D& other) override;
    void onTriggerExit(tumblet::Collider2D& other) override;
};
