#pragma once
// YinyouItem: one note of the rhythm game. Each frame it closes a fraction of the distance to its
// lane's end point, writes a debug line with its distance, and is hit (destroyed) when its lane's
// key is pressed while it is within 400 units of the end point in y.

#include "engine/core/Transform.h"
#include "game/foundation/Mono.h"

#include <string>
#include <string_view>

class YinyouItem : public Mono {
    TUMBLET_COMPONENT(YinyouItem)

    /// The lane's end point; set by the spawner.
    tumblet::Ref<tumblet::Transform> mubiao;
    /// Approach speed: the fraction of the remaining distance closed per second; set by the spawner.
    float speed = 10;
    /// The note's lane letter ("Q" ... "L"); set by the spawner. The default matches no key.
    std::string leixing = "q";

    /// Destroys the note when it is within 400 units (in y) of its end point and its letter is one
    /// of the seven lanes; otherwise nothing happens.
    void leixpanduan();

    /// The y distance within which a press hits a note, in the lanes' local units.
    static constexpr float kHitWindow = 400;

protected:
    void onUpdate() override;
};

namespace rhythm {
/// The seven lane letters in lane order.
inline constexpr std::string_view kLanes[7] = {"Q", "W", "E", "R", "J", "K", "L"};
/// The lane index of a letter (exact, case-sensitive), or -1.
int laneOf(std::string_view letter);
/// The letter of the first of Q, W, E, R, J, K, L pressed this frame, in that order, or -1.
int firstLanePressed();
/// A float as the debug lines write it: the shortest text that reads back the same value, with an
/// upper-case exponent for very small or large values ("0.5", "1E-05").
std::string floatText(float value);
}  // namespace rhythm
