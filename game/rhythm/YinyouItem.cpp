/*
 * Moves a note towards its end point and destroys it on a well-timed key press; the lane look-ups
 * here also serve the spawner. Within a frame the move step comes before the key test. The letter
 * in leixing ties a note to its lane, and YinyouJifen changes that letter on a miss so that no key
 * matches it any more.
 */
#include "game/rhythm/YinyouItem.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/GameTools.h"

#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(YinyouItem) {
    t.base<Mono>();
    t.field("mubiao", &YinyouItem::mubiao);
    t.field("speed", &YinyouItem::speed);
    t.field("leixing", &YinyouItem::leixing);
    t.method("leixpanduan", &YinyouItem::leixpanduan);
}

namespace rhythm {

int laneOf(std::string_view letter) {
    for (int i = 0; i < 7; ++i)
        if (kLanes[i] == letter) return i;
    return -1;
}

int firstLanePressed() {
    static constexpr Key kKeys[7] = {Key::Q, Key::W, Key::E, Key::R, Key::J, Key::K, Key::L};
    // The first match wins: with W and K pressed in the same frame only lane 1 is reported, so
    // that frame hits no K note.
    for (int i = 0; i < 7; ++i)
        if (Input::getKeyDown(kKeys[i])) return i;
    return -1;
}

std::string floatText(float value) {
    std::string s = fmt::format("{}", value);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

}  // namespace rhythm

void YinyouItem::onUpdate() {
    Mono::onUpdate();
    if (mubiao) GameTools::instances().moveTigger(gameObject(), *mubiao, Time::deltaTime() * speed);

    const Vec3 target = mubiao->localPosition();
    const Vec3 here = transform().localPosition();
    // Every note, every frame: kept in the debug log, printed only with --verbose.
    Log::detail("当前类型 " + leixing + "///x" + rhythm::floatText(std::fabs(target.x - here.x)) + "y  " +
                rhythm::floatText(std::fabs(target.y - here.y)));

    const int lane = rhythm::firstLanePressed();
    if (lane >= 0 && rhythm::kLanes[lane] == leixing) leixpanduan();
}

void YinyouItem::leixpanduan() {
    const float dy = std::fabs(mubiao->localPosition().y - transform().localPosition().y);
    // Each note tests the press for itself, so one press can destroy several notes of its lane. A
    // distance of exactly 400 still counts.
    if (dy <= kHitWindow && rhythm::laneOf(leixing) >= 0) destroy(gameObject());
}
