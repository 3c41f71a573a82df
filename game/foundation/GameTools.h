#pragma once
// GameTools: movement, ray-cast, number roll-up and small helpers shared by several games. A plain
// class reached through its one lazily created object (instances()); it keeps no state between
// calls, every operation works only on its arguments.
//
// The movement operations take a fraction of the remaining distance per call (clamped to 1), not
// a speed per second: callers that want frame-rate independence pass a value already multiplied
// by the frame time. They all work on the local position of the moved object.

#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <memory>
#include <string>

namespace tumblet {
class GameObject;
class Transform;
class Text;
}  // namespace tumblet

class GameTools {
public:
    GameTools() = default;

    /// The one object, made on the first call.
    static GameTools& instances();

    /// Does nothing.
    void daojishiAnli() {}
    /// A uniform random integer in [0, 12).
    int getRandoms();

    /// Moves the local x and y of `zijiGo` towards the local x and y of `tigger` by the fraction
    /// `speed`; local z becomes 0. The target's local position is taken as it is, whatever its parent.
    void moveTigger(tumblet::GameObject& zijiGo, tumblet::Transform& tigger, float speed);
    /// Towards the point's x and y; local z becomes 0. With `isyunsu` the fraction first grows by
    /// (0.1 / speed) x frame time, so a small fraction grows the most.
    void moveTigger(tumblet::GameObject& zijiGo, tumblet::Vec3 tigger, float speed, bool isyunsu);
    /// Towards the point's x and y; local z becomes 0. The fraction is halved when `chazhi` < `cha`,
    /// else (NaN included) it grows by (0.1 / speed) x frame time.
    void moveTigger(tumblet::GameObject& zijiGo, tumblet::Vec3 tigger, float speed, float chazhi, float cha);
    /// Towards the point's x and y; local z becomes `z`.
    void moveTigger2(tumblet::GameObject& zijiGo, tumblet::Vec3 tigger, float speed, float z);

    /// Destroys every child of `parent` (at the end of the frame).
    void clearZiji(tumblet::Transform& parent);

    /// Rolls the label's number from `start` to `num` over one second of scaled time (the tween
    /// library's default ease): each step shows the value rounded down, in the device's "{0:N0}"
    /// format (grouped thousands, no decimals). Stops if the label is destroyed. Nothing stops an
    /// earlier roll-up on the same label.
    void tiaoZi(float start, float num, tumblet::Text& txt);
    /// The same with `qianzhui` written before the number.
    void tiaoZi(float start, float num, tumblet::Text& txt, const std::string& qianzhui);

    /// Casts a ray from the world position of `pos` + `offset` along `rayDiration` for `length`
    /// (a negative length casts backwards for its absolute value) against `mask`; draws the debug
    /// ray in `c1` when something was hit, else in `c2`. True when something was hit.
    bool RaycastHit2dTool(tumblet::Transform& pos, tumblet::Vec2 offset, tumblet::Vec2 rayDiration, float length,
                          tumblet::LayerMask mask, tumblet::Color c1, tumblet::Color c2);
    /// The same cast, returning the whole hit record.
    tumblet::RaycastHit2D RaycastHit2d2Tool(tumblet::Transform& pos, tumblet::Vec2 offset, tumblet::Vec2 rayDiration,
                                            float length, tumblet::LayerMask mask, tumblet::Color c1, tumblet::Color c2);

    /// The text a roll-up step shows for `value` (exposed for tests).
    static std::string rollText(float value, const std::string& qianzhui);

private:
    static inline std::unique_ptr<GameTools> gt;
};
