/*
 * Turns keyboard input and ground probes into velocity, drag and gravity changes on one 2D body.
 * The frame update refreshes isGround and stores a jump request; the physics step then walks,
 * jumps, toggles gravity and starts dashes, in that order. isChongci is the shared lock: while it
 * is set, walking, jumping, toggling and a new dash are all refused. changeZhongli is the other
 * shared state, and the signs of the jump, dash and ray values must change together with it.
 */
#include "game/platformer/hero/PlayerContorl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/net/NetworkView.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/GameTools.h"
#include "game/foundation/PlayerTools.h"
#include "game/foundation/ZhongliContorl.h"
#include "game/platformer/hero/AnjianManager.h"
#include "game/platformer/hero/PlayerAnimatornContorl.h"
#include "game/platformer/hero/PlayerAtkManager.h"

#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(PlayerContorl) {
    t.base<Mono>();
    t.field("rid", &PlayerContorl::rid);
    t.field("jumpFoce", &PlayerContorl::jumpFoce);
    t.field("jumpErduanFoce", &PlayerContorl::jumpErduanFoce);
    t.field("chongci", &PlayerContorl::chongci);
    t.field("anjian", &PlayerContorl::anjian);
    t.field("speed", &PlayerContorl::speed);
    t.field("zuojiaoX", &PlayerContorl::zuojiaoX);
    t.field("youjiaoX", &PlayerContorl::youjiaoX);
    t.field("changdu", &PlayerContorl::changdu);
    t.field("shexianOn", &PlayerContorl::shexianOn);
    t.field("shexianOff", &PlayerContorl::shexianOff);
    t.field("layer", &PlayerContorl::layer);
    t.readOnly("isLeftR", [](const PlayerContorl& p) { return p.isLeftR; });
    t.field("ismove", &PlayerContorl::ismove);
    t.field("isGround", &PlayerContorl::isGround);
    t.field("isYunxuChongci", &PlayerContorl::isYunxuChongci);
    t.readOnly("leftPanding", [](const PlayerContorl& p) { return p.leftPanding; });
    t.readOnly("rightPanding", [](const PlayerContorl& p) { return p.rightPanding; });
    t.field("isduoduan", &PlayerContorl::isduoduan);
    t.field("cishu", &PlayerContorl::cishu);
    t.field("changeZhongli", &PlayerContorl::changeZhongli);
    t.field("isfanzhuan", &PlayerContorl::isfanzhuan);
    t.field("shidian", &PlayerContorl::shidian);
    t.field("isJumps", &PlayerContorl::isJumps);
    t.field("zhongli", &PlayerContorl::zhongli);
    t.field("playerSc", &PlayerContorl::playerSc);
    t.field("lineZuli", &PlayerContorl::lineZuli);
    t.readOnly("jumpCishu", [](const PlayerContorl& p) { return p.jumpCishu; });
    t.readOnly("startSpeed", [](const PlayerContorl& p) { return p.startSpeed; });
    t.readOnly("moveSpeed", [](const PlayerContorl& p) { return p.moveSpeed; });
    t.field("isChongci", &PlayerContorl::isChongci);
    t.field("jumePre", &PlayerContorl::jumePre);
    t.readOnly("zChongci", [](const PlayerContorl& p) { return p.zChongci; });
    t.method("jianceGround", &PlayerContorl::jianceGround);
    t.method("moveL", &PlayerContorl::moveL);
    t.method("moveR", &PlayerContorl::moveR);
    t.method("jumps", &PlayerContorl::jumps);
    t.method("jumpContorl", &PlayerContorl::jumpContorl);
    t.method("moveContorl", &PlayerContorl::moveContorl);
    t.method("zhongliContorl", &PlayerContorl::zhongliContorl);
    t.method("chongciContorl", &PlayerContorl::chongciContorl);
    t.method("chongciJiance", &PlayerContorl::chongciJiance);
}

bool PlayerContorl::remoteCopy() const { return NetworkView::ownedByOther(gameObject()); }

void PlayerContorl::onCreate() {
    Mono::onCreate();
    if (!remoteCopy()) instance = Ref<PlayerContorl>(this);
}

// moveSpeed is 0 until this runs. It is a copy, so a later change to `speed` does not affect
// walking until SpeedContorl copies it again.
void PlayerContorl::onStart() {
    Mono::onStart();
    jumpCishu = cishu;
    startSpeed = speed * 0.5f;
    moveSpeed = speed;
}

void PlayerContorl::onUpdate() {
    Mono::onUpdate();
    if (remoteCopy()) return;
    // The ground check comes first so that the landing test below sees this frame's isGround, not
    // the previous one.
    jianceGround();
    jumpContorl();
    // An air dash lasts until the hero lands.
    if (zChongci == ChongciMeiju::tianshang && isGround && isChongci) isChongci = false;
}

void PlayerContorl::onFixedUpdate() {
    if (remoteCopy()) return;
    moveContorl();
    // The jump follows walking because it replaces the whole velocity: with A held and default
    // values, (-0.2, y) becomes (0, 5). The request is cleared even when jumps refuses it, so an
    // unusable press is not kept for later.
    if (jumePre) {
        jumps(jumpFoce);
        jumePre = false;
    }
    zhongliContorl();
    chongciContorl();
}

// Callers pass the unsigned strength: with `zhongli` 10 the body gets 10, or -10 while toggled.
// Writing the scale directly would lose that sign.
void PlayerContorl::setGravity(float g) { rid->setGravityScale(changeZhongli ? -g : g); }

void PlayerContorl::jianceGround() {
    GameTools& tools = GameTools::instances();
    leftPanding = tools.RaycastHit2dTool(transform(), {zuojiaoX, 0.1f}, {0, -1}, changdu, layer, shexianOn, shexianOff);
    rightPanding = tools.RaycastHit2dTool(transform(), {youjiaoX, 0.1f}, {0, -1}, changdu, layer, shexianOn, shexianOff);
    // One foot on ground is enough, so the hero still stands when half over an edge.
    if (leftPanding || rightPanding) {
        // A running dash keeps its own drag and gravity.
        if (!isChongci) {
            rid->setDrag(lineZuli);
            setGravity(zhongli);
        }
        isJumps = false;
        isGround = true;
        // The refill happens on every grounded frame, so walking off an edge leaves the full
        // number of air jumps.
        jumpCishu = cishu;
    } else {
        // Airborne gravity is a third of normal, about 3.33 for `zhongli` 10, and is written again
        // each frame without ground.
        setGravity(zhongli / 3);
        isGround = false;
        rid->setDrag(1);
        isJumps = true;
    }
}

void PlayerContorl::face(float side) { transform().setLocalScale({side * playerSc, changeZhongli ? -playerSc : playerSc, 0}); }

void PlayerContorl::moveL() {
    if (isChongci) return;
    face(-1);
    // The flag is swapped while toggled because `chongci` is negated too. With size 3, a left dash
    // pushes by -(3) normally and by +(-3) when toggled: -3 both times.
    isLeftR = changeZhongli ? 0 : 1;
    // During an attack the hero turns but does not move.
    if (PlayerAtkManager::instance->isAtk) return;
    // The vertical speed is carried over so that walking does not cancel a jump or a fall.
    rid->setVelocity({-2 * moveSpeed, rid->velocity().y});
}

void PlayerContorl::moveR() {
    if (isChongci) return;
    face(1);
    isLeftR = changeZhongli ? 1 : 0;
    if (PlayerAtkManager::instance->isAtk) return;
    rid->setVelocity({2 * moveSpeed, rid->velocity().y});
}

// `force` counts only on the ground; an air jump takes jumpErduanFoce instead. A ground jump does
// not spend jumpCishu, so with `cishu` 1 and air jumps allowed the hero gets one more jump before
// landing.
void PlayerContorl::jumps(float force) {
    if (isChongci) return;
    if (isGround) {
        rid->setVelocity({0, force});
    } else if (isduoduan && jumpCishu >= 1) {
        rid->setVelocity({0, jumpErduanFoce});
        jumpCishu -= 1;
    } else {
        return;
    }
    // Reached only when a jump happened: a refused one returns earlier and leaves gravity as it
    // was.
    setGravity(zhongli);
}

void PlayerContorl::jumpContorl() {
    if (Input::getKeyDown(Key::Space) && !isChongci) jumePre = true;
}

void PlayerContorl::moveContorl() {
    // A is tested first, so holding both keys walks left.
    if (Input::getKey(Key::A) && !isChongci) moveL();
    else if (Input::getKey(Key::D) && !isChongci) moveR();
}

void PlayerContorl::zhongliContorl() {
    // No toggle during a dash: it would negate `chongci` and the gravity sign halfway through.
    if (!isfanzhuan || !Input::getKeyDown(Key::Z) || isChongci) return;
    const Vec3 p = shidian->localPosition();
    if (changeZhongli) {
        changeZhongli = false;
        // Absolute values undo the negation below, 5 to -5 and back to 5, which relies on the
        // configured values being positive.
        changdu = std::fabs(changdu);
        jumpFoce = std::fabs(jumpFoce);
        jumpErduanFoce = std::fabs(jumpErduanFoce);
        chongci = std::fabs(chongci);
        shidian->setLocalPosition({p.x, -p.y, 0});
        transform().setLocalScale({1, 1, 1});
    } else {
        changeZhongli = true;
        jumpFoce = -jumpFoce;
        jumpErduanFoce = -jumpErduanFoce;
        chongci = -chongci;
        changdu = -changdu;
        shidian->setLocalPosition({p.x, -p.y, 0});
        transform().setLocalScale({1, -1, 1});
    }
    // changeZhongli is already flipped here, so the call receives the new state, along with the
    // unsigned gravity strength.
    ZhongliContorl::getInstance().genggaizhongli(changeZhongli, *rid, zhongli);
}

void PlayerContorl::chongciContorl() {
    if (!isYunxuChongci || !(Input::getKeyDown(Key::C) || Input::getKeyDown(Key::LeftShift)) || isChongci) return;
    setGravity(zhongli / 5);
    // Standing drag (`lineZuli`, 10 by default) would brake the push quickly, so the dash uses the
    // airborne value.
    rid->setDrag(1);
    PlayerAnimatornContorl::instance->chongciPlay();
    startRoutine(chongciShijian(0.3f));
    PlayerTools::getInstance().ZengjiaXFoce(*rid, isLeftR != 0 ? -chongci : chongci);
}

void PlayerContorl::chongciJiance() {
    if (!isChongci) setGravity(zhongli);
}

Routine PlayerContorl::chongciShijian(float time) {
    // Recorded at the start because isGround can change on the way: a dash begun on the ground
    // still ends by time after the hero runs off an edge.
    zChongci = isGround ? ChongciMeiju::dishang : ChongciMeiju::tianshang;
    rid->setVelocity({transform().localScale().x == 1 ? 1.5f : -1.5f, 0});
    rid->setGravityScale(0);
    isChongci = true;
    co_await WaitForSeconds{time};
    // The end reads zChongci as it is now: a later dash may have changed it.
    setGravity(zhongli);
    // A ground dash ends here. An air dash keeps isChongci set, and its lock on other moves, until
    // onUpdate sees the hero land, which may be before or after `time` has passed.
    if (zChongci == ChongciMeiju::dishang) isChongci = false;
}

// With `speed` 0.1, walking drops to 0.05 for `time` seconds; the restore reads `speed` afresh, so
// a change made meanwhile takes effect.
Routine PlayerContorl::SpeedContorl(float time) {
    moveSpeed = startSpeed;
    co_await WaitForSeconds{time};
    moveSpeed = speed;
    co_await WaitForSeconds{time};
}
