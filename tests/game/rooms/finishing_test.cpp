// The finishing pass on layouts placed by hand: door flags by neighbour cell, labels, door counts,
// wall pieces, colours and the end-room choice.

#include "RoomsTest.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

namespace rooms_test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Holds the helpers the finishing tests share. Tests place rooms by hand with place(), run
// RoomSet() over the list, then compare the flags, labels, wall pieces and ring lists it leaves
// behind. Rooms are compared by object address, so two rooms with the same name still count as
// different.
class FinishingTest : public RoomsTest {
protected:
    /// The names of the wall pieces at a room.
    std::vector<std::string> wallNames(const Room& r) const {
        std::vector<std::string> out;
        for (GameObject* g : wallsAt(r.transform().position())) out.push_back(g->name());
        return out;
    }
    // Unwraps the references to raw pointers and keeps the list's order, so ElementsAre checks
    // both which rooms were collected and the order they went in.
    static std::vector<GameObject*> objects(const List<Ref<GameObject>>& list) {
        std::vector<GameObject*> out;
        for (const auto& g : list) out.push_back(g.get());
        return out;
    }
    static GameObject* obj(Room& r) { return &r.gameObject(); }
};

TEST_F(FinishingTest, OneRoomHasNoDoorsNoWallsAndIsBothStartAndEnd) {
    RoomManager& m = manual();
    Room& r = place(m, 0, 0);
    m.RoomSet();
    EXPECT_FALSE(r.menBoL || r.menBoR || r.menBoT || r.menBoB);
    EXPECT_EQ(r.doorNum, 0);
    EXPECT_EQ(r.biaoshi, 0);
    EXPECT_EQ(labelOf(r), "0");
    EXPECT_TRUE(wallNames(r).empty());
    EXPECT_EQ(m.maxStep, 0);
    EXPECT_EQ(m.endRoomObject().get(), obj(r));
    EXPECT_EQ(colourOf(r), kEnd) << "the end colour replaces the start colour";
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
}

// The distances are 0, 1 and 2, so the outer ring (farRoom) holds c and the next one in (lessRoom)
// holds b. Both a and c have one door, but a lies in neither ring, and b has two doors; that
// leaves c as the single dead-end candidate and makes the end room certain without fixing the
// seed.
TEST_F(FinishingTest, ThreeInARowAlongX) {
    RoomManager& m = manual();
    Room& a = place(m, 0, 0);
    Room& b = place(m, 1, 0);
    Room& c = place(m, 2, 0);
    m.RoomSet();
    // menBoL records the neighbour at +x, menBoR the one at -x.
    EXPECT_TRUE(a.menBoL && !a.menBoR && !a.menBoT && !a.menBoB);
    EXPECT_TRUE(b.menBoL && b.menBoR && !b.menBoT && !b.menBoB);
    EXPECT_TRUE(!c.menBoL && c.menBoR && !c.menBoT && !c.menBoB);
    // The piece is named by its own table, not by the flags: a has its neighbour at +x, which sets
    // menBoL yet asks for qiang_R.
    EXPECT_THAT(wallNames(a), ElementsAre("qiang_R"));
    EXPECT_THAT(wallNames(b), ElementsAre("qiang_zuoyou"));
    EXPECT_THAT(wallNames(c), ElementsAre("qiang_L"));
    EXPECT_EQ(a.doorNum, 1);
    EXPECT_EQ(b.doorNum, 2);
    EXPECT_EQ(c.doorNum, 1);
    EXPECT_EQ(m.maxStep, 2);
    EXPECT_THAT(objects(m.farRoom), ElementsAre(obj(c)));
    EXPECT_THAT(objects(m.lessRoom), ElementsAre(obj(b)));
    EXPECT_THAT(objects(m.danxianRoom), ElementsAre(obj(c)));
    EXPECT_EQ(m.endRoomObject().get(), obj(c));
    EXPECT_EQ(colourOf(a), kStart);
    EXPECT_EQ(colourOf(c), kEnd);

    // On its first frame each room opens the door objects of its flags: menL is the +x door.
    frames(1);
    EXPECT_TRUE(a.menL->activeSelf());
    EXPECT_FALSE(a.menR->activeSelf());
    EXPECT_GT(a.menL->transform().position().x, a.transform().position().x);
    EXPECT_TRUE(b.menL->activeSelf() && b.menR->activeSelf());
    EXPECT_FALSE(b.menT->activeSelf() || b.menB->activeSelf());
    EXPECT_TRUE(c.menR->activeSelf());
    EXPECT_FALSE(c.menL->activeSelf());
}

TEST_F(FinishingTest, PlusShapeGivesEachArmAQuarterOfTheEndRooms) {
    RoomManager& m = manual();
    Room& centre = place(m, 0, 0);
    Room& e = place(m, 1, 0);
    Room& w = place(m, -1, 0);
    Room& n = place(m, 0, 1);
    Room& s = place(m, 0, -1);
    // A fixed seed makes the draws below repeatable, so the frequency check gives the same result
    // on every run.
    engine->random().seed(7);
    m.RoomSet();
    EXPECT_THAT(wallNames(centre), ElementsAre("qiang_Zhong"));
    EXPECT_EQ(centre.doorNum, 4);
    EXPECT_EQ(m.maxStep, 1);
    EXPECT_THAT(objects(m.farRoom), ElementsAre(obj(e), obj(w), obj(n), obj(s)));
    EXPECT_THAT(objects(m.lessRoom), ElementsAre(obj(centre)));
    EXPECT_THAT(objects(m.danxianRoom), ElementsAre(obj(e), obj(w), obj(n), obj(s)))
        << "the centre, with four doors, is no dead end";
    EXPECT_THAT(wallNames(e), ElementsAre("qiang_L"));
    EXPECT_THAT(wallNames(w), ElementsAre("qiang_R"));
    EXPECT_THAT(wallNames(n), ElementsAre("qiang_bot"));
    EXPECT_THAT(wallNames(s), ElementsAre("qiang_top"));

    std::map<GameObject*, int> picks;
    const int runs = 4000;
    // Each draw starts from empty ring lists, so candidates cannot pile up from one run to the
    // next and skew the shares. maxStep is left at the 1 that RoomSet() found, since the rings are
    // measured from it.
    for (int i = 0; i < runs; ++i) {
        m.farRoom.clear();
        m.lessRoom.clear();
        m.danxianRoom.clear();
        m.FindEndRoom();
        ++picks[m.endRoomObject().get()];
    }
    ASSERT_EQ(picks.size(), 4u);
    EXPECT_EQ(picks.count(obj(centre)), 0u);
    // With 4000 draws an even share is 1000 per arm, and the tolerance accepts about 880 to 1120.
    // The standard deviation is near 27 draws, so an even choice stays well inside while a clearly
    // lopsided one fails.
    for (const auto& [room, times] : picks) EXPECT_NEAR(times / double(runs), 0.25, 0.03) << room->name();
}

// The cells (0, 0) and (1, 1) share a corner but no side. With no side neighbour there is no table
// entry to pick, so neither room gets a wall piece.
TEST_F(FinishingTest, RoomsThatTouchOnlyDiagonallyGetNoDoors) {
    RoomManager& m = manual();
    Room& a = place(m, 0, 0);
    Room& b = place(m, 1, 1);
    m.RoomSet();
    for (Room* r : {&a, &b}) {
        EXPECT_FALSE(r->menBoL || r->menBoR || r->menBoT || r->menBoB);
        EXPECT_EQ(r->doorNum, 0);
        EXPECT_TRUE(wallNames(*r).empty());
    }
}

// The room at +y sets menBoT and the one at -x sets menBoR, which together select the piece for
// "WN".
TEST_F(FinishingTest, NeighboursAboveAndToTheLeftMakeTwoDoors) {
    RoomManager& m = manual();
    Room& r = place(m, 0, 0);
    place(m, 0, 1);
    place(m, -1, 0);
    m.RoomSet();
    EXPECT_TRUE(r.menBoT && r.menBoR);
    EXPECT_FALSE(r.menBoL || r.menBoB);
    EXPECT_EQ(r.doorNum, 2);
    EXPECT_THAT(wallNames(r), ElementsAre("qiang_Zuoshang"));
}

TEST_F(FinishingTest, EveryWallPieceMatchesItsNeighboursByTheTable) {
    // All fifteen non-empty sets of neighbours, one layout each: the piece's name, and its
    // colliders: open where a neighbour is, solid elsewhere.
    const Cell sides[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Bit i of the mask stands for sides[i]. Mask 5 has bits 0 and 2, so rooms go at +x and +y,
    // menBoL and menBoT are set, the piece is qiang_Youshang, and only the -x and -y probes hit a
    // wall. Mask 0 is left out because a lone room has no piece.
    for (int mask = 1; mask < 16; ++mask) {
        SCOPED_TRACE("neighbours mask " + std::to_string(mask));
        // The old engine is destroyed before the next is built; assigning directly would construct
        // the new one while the old still lived. A new engine also keeps the previous layout's
        // rooms and colliders out of this one.
        engine.reset();
        engine = std::make_unique<Engine>();
        // The scripted input is bound to the engine it was built with, so it is replaced along
        // with it.
        script = std::make_unique<ScriptedInput>(*engine);
        engine->setInputSource(script.get());
        RoomManager& m = manual();
        Room& r = place(m, 0, 0);
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i)) place(m, sides[i].first, sides[i].second);
        m.RoomSet();
        const bool px = mask & 1, nx = mask & 2, py = mask & 4, ny = mask & 8;
        EXPECT_EQ(r.menBoL, px);
        EXPECT_EQ(r.menBoR, nx);
        EXPECT_EQ(r.menBoT, py);
        EXPECT_EQ(r.menBoB, ny);
        EXPECT_THAT(wallNames(r), ElementsAre(wallNameFor(px, nx, py, ny)));
        // Each probe sits on the wall band's centre line, in the middle of one side, and looks at
        // the wall layer alone, so the rooms' own colliders do not count.
        EXPECT_EQ(wallAt({kWallLine, 0}), !px);
        EXPECT_EQ(wallAt({-kWallLine, 0}), !nx);
        EXPECT_EQ(wallAt({0, kWallLine}), !py);
        EXPECT_EQ(wallAt({0, -kWallLine}), !ny);
        // The corners are walled whatever the openings.
        EXPECT_TRUE(wallAt({kWallLine, kWallLine}) && wallAt({-kWallLine, -kWallLine}));
    }
}

TEST_F(FinishingTest, TheLabelIsTheGridDistanceFromTheOrigin) {
    struct Case {
        const char* name;
        float step;
        int gx, gy, biaoshi;
    };
    // 0.7 is not a binary fraction: seven steps of 0.7 add up to 4.8999996, which divided by 0.7
    // reads 6.9999995 (truncated, 6).
    const Case cases[] = {
        {"(2, -3) on a 6-unit grid", 6, 2, -3, 5},
        {"(3, 0) on a 0.7 grid", 0.7f, 3, 0, 3},
        {"(7, 0) on a 0.7 grid", 0.7f, 7, 0, 7},
        {"(-3, 7) on a 0.7 grid", 0.7f, -3, 7, 10},
        {"(0, 0)", 6, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        engine = std::make_unique<Engine>();
        RoomManager& m = manual(c.step);
        // place() multiplies cell by step, which would hide the error that repeated addition
        // builds up. The room is therefore created at the origin and moved to the summed position
        // afterwards.
        Room& r = place(m, 0, 0);
        // Positions summed from float steps, as the walk makes them.
        Vec3 p{0, 0, 0};
        for (int i = 0; i < std::abs(c.gx); ++i) p.x += c.gx > 0 ? c.step : -c.step;
        for (int i = 0; i < std::abs(c.gy); ++i) p.y += c.gy > 0 ? c.step : -c.step;
        r.transform().setPosition(p);
        // Called directly, because the label depends only on the room's position and the two
        // steps. It is the sum of both axes' distances without sign: (-3, 7) gives 3 + 7 = 10.
        r.UpdateRooms(m.pianyiX, m.pianyiY);
        EXPECT_EQ(r.biaoshi, c.biaoshi);
        EXPECT_EQ(labelOf(r), std::to_string(c.biaoshi));
    }
}

TEST_F(FinishingTest, AWalkAtStepsOfPointSevenLabelsAndRingsRight) {
    // A straight line of rooms seven steps long, placed where float sums of 0.7 put them: the
    // last room is the farthest and the end room (truncated, it would read 6, like its neighbour).
    RoomManager& m = manual(0.7f);
    std::vector<Room*> line;
    float x = 0;
    for (int i = 0; i < 8; ++i) {
        // Every room is appended at the origin and then moved, so the list order matches the order
        // along the line and line[i] should be labelled i.
        Room& r = place(m, 0, 0);
        r.transform().setPosition({x, 0, 0});
        line.push_back(&r);
        x += 0.7f;
    }
    // Cells 0.7 apart need a room collider that stays off the neighbours' centres.
    for (Room* r : line) r->gameObject().transform().setLocalScale({0.1f, 0.1f, 1});
    m.RoomSet();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(line[i]->biaoshi, i);
    EXPECT_EQ(m.maxStep, 7);
    EXPECT_EQ(m.endRoomObject().get(), obj(*line[7]));
}

TEST_F(FinishingTest, WithoutDeadEndsInTheOuterRingsTheEndIsAnOutermostRoom) {
    // A 2 x 2 block: distances 0, 1, 1, 2, every room with two doors.
    RoomManager& m = manual();
    place(m, 0, 0);
    place(m, 1, 0);
    place(m, 0, 1);
    Room& far = place(m, 1, 1);
    m.RoomSet();
    // The two outer rings hold the rooms at distances 2 and 1, all with two doors, so there is no
    // dead end to choose. The choice falls back to farRoom, whose single entry makes the result
    // independent of the random source.
    EXPECT_TRUE(m.danxianRoom.empty());
    EXPECT_THAT(objects(m.farRoom), ElementsAre(obj(far)));
    EXPECT_EQ(m.endRoomObject().get(), obj(far));
    EXPECT_EQ(colourOf(far), kEnd);
}

TEST_F(FinishingTest, AMaxStepAboveEveryRoomLeavesTheEndOnTheFirstRoomUncoloured) {
    RoomManager& m = manual();
    Room& a = place(m, 0, 0);
    place(m, 1, 0);
    // The rooms lie at distances 0 and 1, so a preset of 10 is not reached and both the ring at 10
    // and the one at 9 stay empty.
    m.maxStep = 10;
    // Called directly, the fault reaches the caller (through the engine it is one log line).
    EXPECT_THROW(m.RoomSet(), IndexOutOfRangeError);
    EXPECT_TRUE(m.farRoom.empty() && m.danxianRoom.empty());
    EXPECT_EQ(m.endRoomObject().get(), obj(a));
    // The first room still has its start colour, which shows that the exception comes before any
    // end colour is applied.
    EXPECT_EQ(colourOf(a), kStart);
}

}  // namespace
}  // namespace rooms_test

namespace rooms_test {
namespace {

// A load context that refuses every object path. Reading the wall record succeeds with it, so
// template names are taken without looking up scene objects.
struct NoObjects : LoadContext {
    GameObject& resolveObject(const std::string& path) override { throw FieldError("no object " + path); }
};

TEST_F(FinishingTest, TheWallRecordReadsItsFifteenNamesAndRefusesOthers) {
    NoObjects ctx;
    Suoyouqiang walls;
    // Covers the two accepted values: a string names a template, and null leaves the field empty,
    // just as an omitted name does.
    FieldTraits<Suoyouqiang>::read(nlohmann::json{{"qiang_L", "rooms/qiang_L"}, {"qiang_Zhong", nullptr}}, walls, ctx);
    EXPECT_EQ(walls.qiang_L.name(), "rooms/qiang_L");
    EXPECT_FALSE(walls.qiang_Zhong);
    EXPECT_FALSE(walls.qiang_R) << "a name left out stays empty";
    EXPECT_THROW(FieldTraits<Suoyouqiang>::read(nlohmann::json{{"qiang_X", "rooms/qiang_L"}}, walls, ctx), FieldError);
    // The record must be a JSON object; an array is refused even when it is empty.
    EXPECT_THROW(FieldTraits<Suoyouqiang>::read(nlohmann::json::array(), walls, ctx), FieldError);
}

TEST_F(FinishingTest, AMissingWallTemplateEndsThePassAtThatRoom) {
    RoomManager& m = manual();
    Room& a = place(m, 0, 0);
    Room& b = place(m, 1, 0);
    // Room a has its only neighbour at +x and so needs exactly this piece. Room b would need
    // qiang_L, which is still set, so the failure can only come from a.
    m.suoyouqiang.qiang_R = Template();
    EXPECT_THROW(m.RoomSet(), NullReferenceError);
    EXPECT_EQ(a.doorNum, 1) << "the room's own steps ran up to its wall";
    EXPECT_EQ(b.doorNum, 0) << "the rooms after it were not reached";
    // The start colour is already on the first room when the missing piece stops the pass.
    EXPECT_EQ(colourOf(a), kStart);
}

}  // namespace
}  // namespace rooms_test
