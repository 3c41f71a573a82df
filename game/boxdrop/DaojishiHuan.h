#pragma once
// DaojishiHuan: the ring of dots around the ball that shows how long the round has left without a
// strike. Its dots (the object's children, clockwise from the top) stand around the ball each
// frame at `gap` beyond the ball's edge, whatever the ball's size; the lit part empties as the
// ball's round timer runs down. A full ring is the timer's value when it was last set (3 s after a
// strike, 2 s after a round end, 6 s after a replay), so the ring always starts full and ends
// empty at the round's end. The ring turns `lowColor` in its last third and hides while the ball
// waits to be released.

#include "engine/core/Math.h"
#include "game/foundation/Mono.h"

class BoxPlayer;

class DaojishiHuan : public Mono {
    TUMBLET_COMPONENT(DaojishiHuan)

    /// The ball whose timer the ring shows.
    tumblet::Ref<BoxPlayer> qiu;
    /// The ball's radius at scale 1 (its collider's), and the space between its edge and the dots.
    float radius = 0.5f;
    float gap = 0.08f;
    tumblet::Color litColor{1, 1, 1, 0.95f};
    tumblet::Color lowColor{1, 0.42f, 0.32f, 0.95f};
    tumblet::Color emptyColor{1, 1, 1, 0.16f};

    /// The part of the ring lit (0..1), as last drawn.
    float fraction() const { return m_fraction; }

    void onLateUpdate() override;

private:
    float m_full = 0;
    float m_last = 0;
    float m_fraction = 0;
    bool m_shown = true;
};
