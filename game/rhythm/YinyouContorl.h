#pragma once
// YinyouContorl: the rhythm game's spawner and lane feedback. It spawns the notes of its chart one
// after another into their lanes, waiting the chart's gap after each, and flashes the lane whose
// key (Q, W, E, R, J, K, L) is pressed, through that lane's animation trigger "dianji".
//
// Gaps count ticks of 1/60 s of scaled time: one tick a frame at 60 frames a second, so a chart
// keeps its pace with the music on any screen. A note whose letter, speed, start or end point
// cannot be found is skipped with one log line; the chart goes on with the next.

#include "engine/anim/Animator.h"
#include "engine/assets/Template.h"
#include "engine/core/List.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "game/foundation/Mono.h"

#include <string>

class YinyouContorl : public Mono {
    TUMBLET_COMPONENT(YinyouContorl)

    /// The seven lane images (Q, W, E, R, J, K, L); nothing reads them.
    tumblet::Ref<tumblet::Image> q, w, e, r, one, two, three;
    /// Per lane: the lane's animation; its trigger "dianji" is set when the lane's key is pressed.
    tumblet::List<tumblet::Ref<tumblet::Animator>> donghua;
    /// The chart: each note's lane letter, in play order.
    tumblet::List<std::string> str;
    /// Per note: ticks to wait after it before the next note; its count is the number of notes.
    tumblet::List<float> timeList;
    /// Ticks before the first note.
    float kaichangdaojishi = 50;
    /// The note template (carries a YinyouItem).
    tumblet::Template yuzhiti;
    /// Per lane: the start point, whose local position a new note takes.
    tumblet::List<tumblet::Ref<tumblet::Transform>> fuleiJihe;
    /// Per note: its approach speed.
    tumblet::List<float> speed;
    /// The parent of every spawned note.
    tumblet::Ref<tumblet::Transform> fulei;
    /// Per lane: the end point its notes move to and are judged against.
    tumblet::List<tumblet::Ref<tumblet::Transform>> jieshudian;

    /// Spawns the note at index zuobiao into its lane (or skips it with one log line when its
    /// look-ups fail).
    void genterYinyuekuai();

    float jishiValue() const { return jishi; }
    int zuobiaoValue() const { return zuobiao; }

    /// The length of one tick of the chart's clock, in seconds of scaled time.
    static constexpr double kTick = 1.0 / 60.0;

protected:
    void onStart() override;
    void onUpdate() override;

private:
    /// One tick of the chart: count down, or spawn the next note and start its gap.
    void chartTick();

    float jishi = 0;
    int zuobiao = 0;
    double m_tickClock = 0;  // scaled time not yet counted as ticks
};
