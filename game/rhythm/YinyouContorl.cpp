/*
 * Runs the note chart on a fixed tick taken from scaled frame time, and plays the press animation
 * of a lane. Each frame adds its length to m_tickClock, which is paid out in whole ticks to
 * chartTick. That counts jishi down and, once it is used up, loads the next gap and spawns the
 * note at zuobiao. YinyouJifen compares zuobiao with the count of timeList to tell that the chart
 * is spent.
 */
#include "game/rhythm/YinyouContorl.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/rhythm/YinyouItem.h"

using namespace tumblet;

TUMBLET_REFLECT(YinyouContorl) {
    t.base<Mono>();
    t.field("q", &YinyouContorl::q);
    t.field("w", &YinyouContorl::w);
    t.field("e", &YinyouContorl::e);
    t.field("r", &YinyouContorl::r);
    t.field("one", &YinyouContorl::one);
    t.field("two", &YinyouContorl::two);
    t.field("three", &YinyouContorl::three);
    t.field("donghua", &YinyouContorl::donghua);
    t.field("str", &YinyouContorl::str);
    t.field("timeList", &YinyouContorl::timeList);
    t.field("kaichangdaojishi", &YinyouContorl::kaichangdaojishi);
    t.field("yuzhiti", &YinyouContorl::yuzhiti).required();
    t.field("fuleiJihe", &YinyouContorl::fuleiJihe);
    t.field("speed", &YinyouContorl::speed);
    t.field("fulei", &YinyouContorl::fulei).required();
    t.field("jieshudian", &YinyouContorl::jieshudian);
    t.readOnly("jishi", [](const YinyouContorl& c) { return c.jishi; });
    t.readOnly("zuobiao", [](const YinyouContorl& c) { return c.zuobiao; });
    t.method("genterYinyuekuai", &YinyouContorl::genterYinyuekuai);
}

void YinyouContorl::onStart() {
    Mono::onStart();
    jishi = kaichangdaojishi;
    m_tickClock = 0;
}

void YinyouContorl::onUpdate() {
    Mono::onUpdate();
    const int lane = rhythm::firstLanePressed();
    if (lane >= 0) donghua[lane]->setTrigger("dianji");

    // A tick is due once its whole length of scaled time has passed; the slack keeps 60 frames
    // of exactly 1/60 s at one tick each despite rounding.
    m_tickClock += Time::deltaTime();
    // A long frame runs several ticks, so the chart catches up: 0.05 s holds three. The remainder
    // stays in m_tickClock for the next frame, and the slack can leave it a hair below zero.
    while (m_tickClock >= kTick - 1e-7) {
        m_tickClock -= kTick;
        chartTick();
    }
}

// The tick that finds jishi at or below 0 spawns instead of counting, so a gap of 2 puts two notes
// three ticks apart (2 to 1, 1 to 0, spawn), and an opening wait of 50 puts the first note on tick
// 51.
void YinyouContorl::chartTick() {
    if (zuobiao >= timeList.count()) return;
    if (jishi > 0) {
        jishi -= 1;
        return;
    }
    jishi = timeList[zuobiao];
    // The note index moves on even when the spawn fails, so that one bad note cannot stall the chart.
    Engine::dispatch(this, "genterYinyuekuai", [this] { genterYinyuekuai(); });
    // This has to follow the spawn, because genterYinyuekuai reads zuobiao to know which note it
    // is making.
    zuobiao += 1;
}

void YinyouContorl::genterYinyuekuai() {
    // Every look-up is made before the copy exists, so a bad note leaves nothing behind.
    const int note = zuobiao;
    const std::string letter = note < str.count() ? str[note] : std::string();
    const int lane = rhythm::laneOf(letter);
    // The order of the tests matters: lane is known to be 0 or more before it indexes the start
    // and end points, and the first failure gives the logged reason. With 10 gaps but 8 letters,
    // notes 8 and 9 are skipped with "no letter".
    const char* missing = note >= str.count()                               ? "no letter"
                          : lane < 0                                        ? "not a lane letter"
                          : note >= speed.count()                           ? "no speed"
                          : lane >= fuleiJihe.count() || !fuleiJihe[lane]   ? "no start point"
                          : lane >= jieshudian.count() || !jieshudian[lane] ? "no end point"
                                                                            : nullptr;
    if (missing) {
        Log::format("rhythm chart: note {} (\"{}\") skipped: {}", note, letter, missing);
        return;
    }
    const Vec3 start = fuleiJihe[lane]->localPosition();
    const float noteSpeed = speed[note];
    Ref<Transform> end = jieshudian[lane];

    GameObject& copy = instantiate(yuzhiti, &*fulei);
    // The start point's local position is taken over unchanged under fulei, so the lane points
    // must be laid out in fulei's coordinates for notes to line up with them.
    copy.transform().setLocalPosition(start);
    auto* item = copy.getComponent<YinyouItem>();
    if (!item) throw NullReferenceError("the note template \"" + yuzhiti.name() + "\" has no YinyouItem");
    item->leixing = letter;
    item->mubiao = end;
    item->speed = noteSpeed;
}
