/*
 * Gathers stateless helpers behind one shared object. The moveTigger variants differ only in how
 * they adjust the fraction or choose z, and all end in stepTowards. tiaoZi hands a label to a
 * one-second tween that formats each step with rollText, and the two ray-cast operations share a
 * single cast.
 */
#include "game/foundation/GameTools.h"

#include "engine/core/GameObject.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Debug.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"

#include <cmath>

using namespace tumblet;

namespace {

/// Sets the local position to the interpolated x and y and the given z, reading each coordinate
/// afresh and writing all three at once.
void stepTowards(GameObject& zijiGo, float tx, float ty, float speed, float z) {
    Transform& t = zijiGo.transform();
    const float x = math::lerp(t.localPosition().x, tx, speed);
    const float y = math::lerp(t.localPosition().y, ty, speed);
    t.setLocalPosition({x, y, z});
}

}  // namespace

// The object is made on first use and kept; the check has no lock, so calls belong on one thread.
GameTools& GameTools::instances() {
    if (!gt) gt = std::make_unique<GameTools>();
    return *gt;
}

int GameTools::getRandoms() { return Random::range(0, 12); }

void GameTools::moveTigger(GameObject& zijiGo, Transform& tigger, float speed) {
    const Vec3 target = tigger.localPosition();
    stepTowards(zijiGo, target.x, target.y, speed, 0);
}

void GameTools::moveTigger(GameObject& zijiGo, Vec3 tigger, float speed, bool isyunsu) {
    // The speed is a divisor here and must not be 0. With speed 0.1 and a frame of 0.02 s the
    // fraction becomes 0.1 + 1 x 0.02 = 0.12. The change is to the local copy, so it does not
    // build up over calls.
    if (isyunsu) speed = speed + (0.1f / speed) * Time::deltaTime();
    stepTowards(zijiGo, tigger.x, tigger.y, speed, 0);
}

void GameTools::moveTigger(GameObject& zijiGo, Vec3 tigger, float speed, float chazhi, float cha) {
    // For example, a speed of 0.2 becomes 0.1 when chazhi is below cha.
    if (chazhi < cha) speed = speed * 0.5f;
    else speed = speed + (0.1f / speed) * Time::deltaTime();
    stepTowards(zijiGo, tigger.x, tigger.y, speed, 0);
}

void GameTools::moveTigger2(GameObject& zijiGo, Vec3 tigger, float speed, float z) {
    stepTowards(zijiGo, tigger.x, tigger.y, speed, z);
}

void GameTools::clearZiji(Transform& parent) {
    // Destruction waits for the end of the frame, so the child list does not shift in this loop.
    for (int i = 0; i < parent.childCount(); ++i) destroy(parent.getChild(i).gameObject());
}

// Rounding down comes before formatting, so 12.7 shows as 12 and the final number appears only
// once the tween reaches it.
std::string GameTools::rollText(float value, const std::string& qianzhui) {
    return qianzhui + NumberFormat::n0(std::floor(static_cast<double>(value)));
}

void GameTools::tiaoZi(float start, float num, Text& txt) { tiaoZi(start, num, txt, std::string()); }

void GameTools::tiaoZi(float start, float num, Text& txt, const std::string& qianzhui) {
    // The tween outlives this call, so the lambda holds its own copies of the reference and the
    // prefix. The label passed last is the owner whose destruction ends the tween.
    Ref<Text> label(txt);
    tween::value(
        start, num, 1.0f, [label, qianzhui](float v) { label->setText(rollText(v, qianzhui)); }, Ref<Object>(label));
}

RaycastHit2D GameTools::RaycastHit2d2Tool(Transform& pos, Vec2 offset, Vec2 rayDiration, float length, LayerMask mask, Color c1,
                                          Color c2) {
    const Vec3 p = pos.position();
    const Vec2 origin{p.x + offset.x, p.y + offset.y};
    // The physics world casts forwards only: a negative length means the opposite direction.
    const Vec2 castDir = length < 0 ? Vec2{-rayDiration.x, -rayDiration.y} : rayDiration;
    // With direction (0, 1) and length -2 the cast goes along (0, -1) for a distance of 2.
    const RaycastHit2D hit = Physics2D::raycast(origin, castDir, std::fabs(length), mask);
    // The original direction times the signed length already points the right way, (0, -2) in that
    // case; using castDir here would flip it back.
    Debug::drawRay({origin.x, origin.y, 0}, {rayDiration.x * length, rayDiration.y * length, 0}, hit ? c1 : c2);
    return hit;
}

bool GameTools::RaycastHit2dTool(Transform& pos, Vec2 offset, Vec2 rayDiration, float length, LayerMask mask, Color c1,
                                 Color c2) {
    return static_cast<bool>(RaycastHit2d2Tool(pos, offset, rayDiration, length, mask, c1, c2));
}
