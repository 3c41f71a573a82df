#pragma once
// BoxPlayer: the ball of a box-drop level. It waits (isGameOver) until the player releases it,
// counts a point per struck box (changeMsg: round timer back to 3 s, score + 1, save file
// rewritten), ends the round when the timer runs out (the result objects appear: congratulations at
// or above the level's target, game over below it) and carries the active power-up for 3 seconds.
//
// The round end stops nothing: play goes on, and each further 2 seconds without a strike shows the
// result objects again.

#include "engine/core/GameObject.h"
#include "game/boxdrop/BuffMeiju.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class AudioSource;
class Rigidbody2D;
}  // namespace tumblet

class BoxPlayer : public Mono {
    TUMBLET_COMPONENT(BoxPlayer)

    /// The last ball that had its first frame; never cleared.
    static inline tumblet::Ref<BoxPlayer> instance;

    /// True while the ball waits to be dragged and released: taps place no boxes, timers stand still.
    bool isGameOver = false;
    /// The smash sound.
    tumblet::Ref<tumblet::AudioSource> jisui;
    /// Seconds left before the round ends.
    float tshijian = 2;

    /// Game-over object (round end below the target).
    tumblet::Ref<tumblet::GameObject> overShow;
    /// Result buttons, score display and result panel (every round end).
    tumblet::Ref<tumblet::GameObject> overShowBtn;
    tumblet::Ref<tumblet::GameObject> overShowFs;
    tumblet::Ref<tumblet::GameObject> guoguan;
    /// Congratulations object (round end at or above the target).
    tumblet::Ref<tumblet::GameObject> gongxi;
    /// The ball's body, pushed by zaicifashe.
    tumblet::Ref<tumblet::Rigidbody2D> r2d;
    /// Kept for the level author; never played.
    tumblet::Ref<tumblet::AudioSource> xisaAu;
    /// Resting gravity scale, and the one while zengjiazhongli is active.
    float chushi = 1;
    float endZli = 3;
    /// Kind of the active (or last) power-up, whether one is active, and its seconds left.
    BuffMeiju buff = BuffMeiju::bianda;
    bool isGetBuff = false;
    float chixu = 3;

    /// Applies / undoes the effect of `buff`.
    void chuliBuff();
    void chuliBuffJieshu();
    /// An upward impulse of 10 on r2d (for binding to a control).
    void zaicifashe();
    /// Counts one point: round timer 3 s, score + 1, save file rewritten.
    void changeMsg();
    /// Plays the smash sound.
    void jisuiPlay();

protected:
    void onStart() override;
    void onUpdate() override;
};
