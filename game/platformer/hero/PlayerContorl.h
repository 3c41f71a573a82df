#pragma once
// PlayerContorl: the side-view hero. Each frame it probes the ground with two short rays from the
// feet (standing: drag `lineZuli`, gravity `zhongli`; airborne: drag 1, gravity `zhongli` / 3) and
// takes a jump request from Space; each physics step it walks on A and D, carries out the buffered
// jump, toggles gravity on Z and starts a dash on C or Left Shift.
//
// Gravity toggle: the hero hangs upside down under inverted gravity; the jump, dash and foot-ray
// values are negated. Every gravity scale the hero writes keeps the toggle's sign while
// `changeZhongli` is set, and walking keeps the upside-down look, so the toggle lasts until Z is
// pressed again.
//
// A jump acts whenever no dash runs: from the ground with `jumpFoce` (or the caller's speed), in the
// air with `jumpErduanFoce` when air jumps are allowed and left.
//
// A copy of the hero that another player owns (its network view is not ours) runs none of this and
// never becomes the class-wide `instance`.

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/foundation/Mono.h"
#include "game/platformer/hero/ChongciMeiju.h"

namespace tumblet {
class Rigidbody2D;
class Transform;
}  // namespace tumblet

class AnjianManager;

class PlayerContorl : public Mono {
    TUMBLET_COMPONENT(PlayerContorl)

    /// The hero's 2D body; every operation acts on it.
    tumblet::Ref<tumblet::Rigidbody2D> rid;
    /// Speed of a jump from the ground: the velocity becomes (0, jumpFoce). Negative while toggled.
    float jumpFoce = 5;
    /// Speed of an air jump. Negative while toggled.
    float jumpErduanFoce = 5;
    /// Size of the dash's horizontal impulse. Negative while toggled.
    float chongci = 3;
    /// The on-screen pad; not read by the controller.
    tumblet::Ref<AnjianManager> anjian;
    /// Base walking speed; the walking velocity is twice the current speed.
    float speed = 0.1f;
    /// x offsets of the left and right foot rays' origins from the hero's world position.
    float zuojiaoX = 0.1f;
    float youjiaoX = 0.1f;
    /// Length of the foot rays (cast down from 0.1 above the hero's position); negative while toggled.
    float changdu = 0.1f;
    /// Debug-ray colours of a foot ray that hits / misses.
    tumblet::Color shexianOn{0, 0, 0, 0};
    tumblet::Color shexianOff{0, 0, 0, 0};
    /// The layers that count as ground.
    tumblet::LayerMask layer;
    /// Not read by the game.
    bool ismove = false;
    /// The last ground check found ground under either foot.
    bool isGround = false;
    /// Dashing is allowed.
    bool isYunxuChongci = true;
    /// Air jumps are allowed.
    bool isduoduan = false;
    /// Air jumps granted whenever the hero stands on ground.
    int cishu = 1;
    /// Gravity is toggled (the hero is upside down).
    bool changeZhongli = false;
    /// The gravity toggle on Z is allowed.
    bool isfanzhuan = false;
    /// A point on the hero whose local position is mirrored (y negated) at each toggle.
    tumblet::Ref<tumblet::Transform> shidian;
    /// The last ground check found no ground (the animation's airborne flag).
    bool isJumps = false;
    /// Normal gravity scale of the body.
    float zhongli = 10;
    /// Size of the hero's local scale while walking.
    float playerSc = 1;
    /// Drag of the body while standing.
    float lineZuli = 10;
    /// The live hero: set on creation (never for a copy another player owns).
    static inline tumblet::Ref<PlayerContorl> instance;
    /// A dash is running.
    bool isChongci = false;
    /// A jump request taken by the frame routine, carried out at the next physics step.
    bool jumePre = false;

    /// The ground check: two foot rays; sets drag, gravity and the standing / airborne flags.
    void jianceGround();
    /// One physics step of walking left / right: faces that way, and moves unless an attack runs.
    void moveL();
    void moveR();
    /// A jump with `jumpFoce` as the ground speed (the pad, a bounce box and Space call it).
    void jumps(float jumpFoce);
    /// Takes a Space press as a jump request (the frame routine does this itself).
    void jumpContorl();
    /// Walks on held A / D (the physics-step routine does this itself).
    void moveContorl();
    /// The gravity toggle on Z.
    void zhongliContorl();
    /// The dash start on C or Left Shift.
    void chongciContorl();
    /// Sets normal gravity unless a dash runs.
    void chongciJiance();

    /// Private state, read-only for tests and dumps.
    int getIsLeftR() const { return isLeftR; }
    int getJumpCishu() const { return jumpCishu; }
    float getMoveSpeed() const { return moveSpeed; }
    ChongciMeiju getZChongci() const { return zChongci; }

protected:
    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;

private:
    /// Slows walking to half speed for `time`, then restores it (nothing starts it).
    tumblet::Routine SpeedContorl(float time);
    /// The body of one dash: start velocity, no gravity, `time` seconds, then gravity back.
    tumblet::Routine chongciShijian(float time);
    /// Sets the body's gravity scale to `g`, negated while gravity is toggled.
    void setGravity(float g);
    /// Faces left (-1) or right (+1) at `playerSc`, upside down while toggled.
    void face(float side);
    /// Another player's copy: runs nothing.
    bool remoteCopy() const;

    /// Dash side: nonzero pushes a dash towards -chongci, 0 towards +chongci.
    int isLeftR = 0;
    bool leftPanding = false;
    bool rightPanding = false;
    /// Air jumps left.
    int jumpCishu = 1;
    /// Half of `speed`, set on the first frame (read by SpeedContorl).
    float startSpeed = 0;
    /// Current walking speed, set to `speed` on the first frame.
    float moveSpeed = 0;
    /// Where the running dash began.
    ChongciMeiju zChongci = ChongciMeiju::dishang;
};
