/*
 * Puts a message on the notice's label and in the same call hands the notice object to a delayed
 * destruction.
 */
#include "game/ui/ErrorContorl.h"

#include "engine/core/SceneManager.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Text.h"

using namespace tumblet;

void ErrorContorl::chushihua(std::string msg) {
    lab->setText(std::move(msg));
    // The countdown starts here, not on creation, so a notice that never receives a message is not
    // removed by this class.
    destroy(gameObject(), zihui);
}

TUMBLET_REFLECT(ErrorContorl) {
    t.base<Mono>();
    t.field("zihui", &ErrorContorl::zihui);
    t.field("lab", &ErrorContorl::lab);
    t.method("chushihua", &ErrorContorl::chushihua);
}
