#pragma once
// AnjianManager: the on-screen pad of the side-view hero. Its buttons call the public operations:
// a direction button names a direction when pressed and calls guanbiChangan when released; each
// physics step the pad walks the hero `tran` while "left" or "right" is held. The jump button makes
// the hero jump and is then blocked for 0.3 s (plus up to one frame).
//
// A pad that drives, or sits on, a copy of the hero that another player owns does nothing.

#include "engine/core/Object.h"
#include "game/foundation/Mono.h"

#include <string>

class PlayerContorl;

class AnjianManager : public Mono {
    TUMBLET_COMPONENT(AnjianManager)

    /// Not read by the game.
    float suzhi = 0.1f;
    /// The hero the pad drives.
    tumblet::Ref<PlayerContorl> tran;
    /// A direction button is held.
    bool changan = false;
    /// Name of the held direction, compared exactly: "left" and "right" walk, the others do nothing.
    std::string leix = "xx";
    /// Not read by the game.
    float jumLi = 3;

    /// Direction buttons, on press: hold that direction.
    void left();
    void right();
    void top();
    void bottom();
    void youshang();
    void zuoshang();
    void youxia();
    void zuoxia();
    /// Holds the last direction again / lets go of it (direction buttons call this on release).
    void dakaiChangan() { changan = true; }
    void guanbiChangan() { changan = false; }
    /// The jump button: the hero jumps with its own jumpFoce unless the button is still blocked.
    void jump();

    /// Private state, read-only for tests and dumps.
    float getPreTime() const { return preTime; }
    bool getIsClick() const { return isClick; }

protected:
    void onUpdate() override;
    void onFixedUpdate() override;

private:
    void hold(const char* direction);
    bool remote() const;

    /// Seconds left before the jump button re-arms.
    float preTime = 0.3f;
    /// The jump button is blocked.
    bool isClick = false;
};
