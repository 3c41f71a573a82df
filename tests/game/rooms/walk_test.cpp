// The placement walk: where rooms land, the spread of its directions, what it does with faulty
// settings, and the shipped scene's layouts over many seeds.

#include "RoomsTest.h"

#include "engine/physics/BoxCollider2D.h"

#include <gmock/gmock.h>

#include <deque>
#include <set>

namespace rooms_test {
namespace {

// Tests get their generator in one of two ways: walking() builds it in code with settings of the
// test's choice, and loadRooms() takes it from the shipped scene with a given seed.
class WalkTest : public RoomsTest {
protected:
    /// A generator made in code that walks from a spawn point at the origin; its first frame is
    /// not run yet.
    RoomManager& walking(int count, float step = kStep) {
        GameObject& spawn = engine->createObject("SpawnPoint");
        // The count and the spawn point are set before the generator is enabled, so its first
        // frame finds both in place.
        RoomManager& m = manual(step);
        m.count = count;
        m.shengchengdian = Ref<Transform>(spawn.transform());
        m.setEnabled(true);
        return m;
    }
    // Starts over with a new engine, so that each seed or setting is tried on an empty world.
    // reset() comes first because a plain assignment would build the new engine while the old one
    // still lives. The script is bound to one engine and has to be made again with it. References
    // to objects of the old engine are dead after this call.
    void freshEngine(std::uint32_t seed) {
        engine.reset();
        engine = std::make_unique<Engine>();
        script = std::make_unique<ScriptedInput>(*engine);
        engine->setInputSource(script.get());
        engine->random().seed(seed);
    }
};

// The spawn point steps on after a room is placed, even after the last one. A single room
// therefore leaves it one grid step away along one axis, with a walk length of 1. The only room is
// also the end room.
TEST_F(WalkTest, OneRoomStandsOnTheSpawnPointWhichMovesOneStep) {
    RoomManager& m = walking(1);
    frames(1);
    ASSERT_EQ(m.roomList.count(), 1);
    EXPECT_EQ(m.roomList[0]->transform().position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(m.lastWalkLength(), 1);
    const Vec3 p = m.shengchengdian->position();
    EXPECT_EQ(std::abs(p.x) + std::abs(p.y), kStep);
    EXPECT_EQ(m.endRoomObject().get(), &m.roomList[0]->gameObject());
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
}

// The seeds are fixed, so the counts are the same on every run. With 800 seeds a share of 0.25 is
// 200 maps, and the tolerance of 0.05 accepts 160 to 240. The standard deviation is about 12, so
// an even draw stays well inside.
TEST_F(WalkTest, TheSecondRoomGoesEachWayAQuarterOfTheTimeAndTheThirdNeverOnAnother) {
    std::map<Cell, int> second;
    int thirdAfterPlusX = 0;
    const int seeds = 800;
    for (int seed = 1; seed <= seeds; ++seed) {
        freshEngine(static_cast<std::uint32_t>(seed));
        RoomManager& m = walking(3);
        frames(1);
        ASSERT_EQ(m.roomList.count(), 3);
        const Cell a = cellOf(m, *m.roomList[0]), b = cellOf(m, *m.roomList[1]), c = cellOf(m, *m.roomList[2]);
        ASSERT_EQ(a, Cell(0, 0));
        ++second[b];
        // The third room is on a free cell next to one of the first two.
        ASSERT_NE(c, a);
        ASSERT_NE(c, b);
        // Two cells are neighbours when their offsets add up to 1: (1,0) and (1,1) give 0 + 1,
        // while the diagonal pair (1,0) and (0,1) gives 2 and fails.
        const auto next = [](Cell p, Cell q) { return std::abs(p.first - q.first) + std::abs(p.second - q.second) == 1; };
        // The third room may adjoin the first room instead of the second: (0,0), (1,0), (0,1) is a
        // valid layout.
        ASSERT_TRUE(next(c, a) || next(c, b)) << "seed " << seed;
        if (b == Cell(1, 0)) ++thirdAfterPlusX;
    }
    // Four different cells, each at distance 1 from the origin, can only be its four sides.
    EXPECT_THAT(second, ::testing::SizeIs(4));
    for (const auto& [cell, n] : second) {
        EXPECT_EQ(std::abs(cell.first) + std::abs(cell.second), 1);
        EXPECT_NEAR(n / double(seeds), 0.25, 0.05) << cell.first << "," << cell.second;
    }
    EXPECT_GT(thirdAfterPlusX, 0);
}

TEST_F(WalkTest, CountZeroOrLessFailsInTheFinishingPassWithOneLineAndTheGameGoesOn) {
    for (int count : {0, -3}) {
        SCOPED_TRACE(count);
        freshEngine(1);
        // The log is reached through static calls and not through the engine, so a new engine
        // alone is no reason for it to be empty. Without this the line of the first pass could
        // count in the second.
        Log::clear();
        RoomManager& m = walking(count);
        frames(5);
        EXPECT_TRUE(m.roomList.empty());
        // Exactly one line after five frames shows that the error is not raised again on each
        // frame.
        EXPECT_THAT(Log::lines(), ::testing::ElementsAre(::testing::HasSubstr("IndexOutOfRangeError")));
        EXPECT_FALSE(m.endRoomObject());
        EXPECT_EQ(engine->time().frameCount, 5);
    }
}

TEST_F(WalkTest, AGridStepOfZeroPlacesNothingWithOneLine) {
    // One zero is enough to refuse: a step along that axis would stay on the same cell.
    for (auto [x, y] : {std::pair{0.f, 0.f}, std::pair{6.f, 0.f}, std::pair{0.f, 6.f}}) {
        SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
        freshEngine(1);
        Log::clear();
        RoomManager& m = walking(15);
        // These replace the step that walking() passed on; no frame has run yet, so the generator
        // starts with them.
        m.pianyiX = x;
        m.pianyiY = y;
        frames(5);
        EXPECT_TRUE(m.roomList.empty());
        EXPECT_TRUE(engine->findObjectsOfType<Room>().empty());
        EXPECT_THAT(Log::lines(), ::testing::ElementsAre(::testing::HasSubstr("is 0, no rooms placed")));
        // Called by itself the walk does not move either.
        m.setPianyi();
        EXPECT_EQ(m.shengchengdian->position(), (Vec3{0, 0, 0}));
        EXPECT_TRUE(m.walkGaveUp());
    }
}

TEST_F(WalkTest, AWalkThatFindsNoFreeCellStopsAtItsBoundAndStopsPlacing) {
    // Something large on the room layer makes every cell look taken.
    GameObject& slab = engine->createObject("Slab");
    slab.setLayer(kRoomLayer);
    // The slab reaches 5000 units from its centre. A walk of 250 cells stays on it as long as one
    // step is under 20 units.
    slab.addComponent<BoxCollider2D>().setSize({10000, 10000});
    RoomManager& m = walking(15);
    frames(3);
    // The first room needs no free cell to be found, so it stands even here; only the walk to the
    // second one fails.
    EXPECT_EQ(m.roomList.count(), 1) << "a second room would go on top of another";
    EXPECT_TRUE(m.walkGaveUp());
    // The bound grows with the room count: ten cells for each of the 15 rooms and 100 more make
    // 250, the number in the log line.
    EXPECT_EQ(m.lastWalkLength(), 10 * 15 + 100);
    EXPECT_THAT(Log::lines(), ::testing::ElementsAre(::testing::HasSubstr("no free cell after 250 cells")));
    EXPECT_TRUE(m.endRoomObject()) << "the finishing pass ran over the rooms placed";
}

// --- the shipped scene ------------------------------------------------------------------------

TEST_F(WalkTest, EveryLayoutOfAThousandSeedsIsASoundMap) {
    // Layouts are kept as cells in the order of placing, so the same shape built in another order
    // counts as a different layout.
    std::set<std::vector<Cell>> layouts;
    int deadEndRings = 0;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RoomManager& m = loadRooms(seed);
        frames(1);  // the rooms' own first frame: their door objects
        ASSERT_EQ(m.roomList.count(), 15);
        const std::map<Cell, Room*> grid = cells(m);
        ASSERT_EQ(grid.size(), 15u) << "two rooms on one cell";
        std::vector<Cell> order;
        for (const Ref<Room>& r : m.roomList) order.push_back(cellOf(m, *r));
        layouts.insert(order);
        ASSERT_EQ(order.front(), Cell(0, 0)) << "the first room stands on the spawn point";

        // One cluster: every room reached from the first through neighbouring cells.
        std::set<Cell> seen{order.front()};
        std::deque<Cell> todo{order.front()};
        // The order matters further down, where indices 0 to 3 are read as +x, -x, +y and -y.
        const Cell dirs[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        // A flood fill over the occupied cells. A cell is queued only when its insertion into seen
        // succeeds, so it is visited once and the loop ends.
        while (!todo.empty()) {
            const Cell c = todo.front();
            todo.pop_front();
            for (Cell d : dirs)
                if (grid.count(c + d) && seen.insert(c + d).second) todo.push_back(c + d);
        }
        ASSERT_EQ(seen.size(), grid.size()) << "the rooms form more than one cluster";

        // The outermost ring has to be known before the next loop, which compares each room with
        // it. A ring is |x| + |y|, so cell (2,-1) lies in ring 3.
        int maxRing = 0;
        for (const auto& [cell, room] : grid) maxRing = std::max(maxRing, std::abs(cell.first) + std::abs(cell.second));
        std::vector<Room*> outerDeadEnds;
        int ends = 0;
        for (const auto& [cell, room] : grid) {
            const bool px = grid.count(cell + dirs[0]), nx = grid.count(cell + dirs[1]);
            const bool py = grid.count(cell + dirs[2]), ny = grid.count(cell + dirs[3]);
            // menBoL belongs to the +x side and menBoR to the -x side; the door objects menL and
            // menR follow the same pairing.
            ASSERT_EQ(room->menBoL, px);
            ASSERT_EQ(room->menBoR, nx);
            ASSERT_EQ(room->menBoT, py);
            ASSERT_EQ(room->menBoB, ny);
            ASSERT_EQ(room->doorNum, px + nx + py + ny);
            ASSERT_EQ(room->menL->activeSelf(), px);
            ASSERT_EQ(room->menR->activeSelf(), nx);
            ASSERT_EQ(room->menT->activeSelf(), py);
            ASSERT_EQ(room->menB->activeSelf(), ny);
            const int ring = std::abs(cell.first) + std::abs(cell.second);
            // The number is the distance on the grid, not the count of doors to walk through: cell
            // (1,1) has 2 even if the way there is longer.
            ASSERT_EQ(room->biaoshi, ring);
            ASSERT_EQ(labelOf(*room), std::to_string(ring));
            const Vec3 at = room->transform().position();
            const auto walls = wallsAt(at);
            ASSERT_EQ(walls.size(), 1u);
            ASSERT_EQ(walls.front()->name(), wallNameFor(px, nx, py, ny));
            // The piece's colliders: an opening towards each neighbour, a wall on every other side.
            ASSERT_EQ(wallAt({at.x + kWallLine, at.y}), !px);
            ASSERT_EQ(wallAt({at.x - kWallLine, at.y}), !nx);
            ASSERT_EQ(wallAt({at.x, at.y + kWallLine}), !py);
            ASSERT_EQ(wallAt({at.x, at.y - kWallLine}), !ny);
            // With a largest ring of 5, rooms in rings 4 and 5 with at most one door are collected
            // here.
            if (ring >= maxRing - 1 && room->doorNum <= 1) outerDeadEnds.push_back(room);
            if (&room->gameObject() == m.endRoomObject().get()) ++ends;
        }
        ASSERT_EQ(ends, 1);
        EXPECT_EQ(m.maxStep, maxRing);
        Room& end = *m.endRoomObject()->getComponent<Room>();
        ASSERT_GE(end.biaoshi, maxRing - 1);
        if (!outerDeadEnds.empty()) {
            ++deadEndRings;
            // Such a dead end must win when there is one. Otherwise the end room has to lie in the
            // outermost ring itself.
            ASSERT_LE(end.doorNum, 1) << "a dead end exists in the two outer rings";
        } else {
            ASSERT_EQ(end.biaoshi, maxRing);
        }
        ASSERT_EQ(colourOf(end), m.jieshu);
        // When the first room is also the end room it carries the end colour, so the start colour
        // is checked only if they differ.
        if (&end != m.roomList[0].get()) { ASSERT_EQ(colourOf(*m.roomList[0]), m.kaishi); }
        ASSERT_EQ(m.walkGaveUp(), false);
    }
    EXPECT_GT(layouts.size(), 990u) << "seeds pick different layouts";
    // Both branches of the end-room choice were seen (about 72% of layouts have such a dead end).
    EXPECT_GT(deadEndRings, 0);
    EXPECT_LT(deadEndRings, 1000);
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
}

TEST_F(WalkTest, TheSeedPicksTheLayout) {
    const auto layout = [&](std::uint32_t seed) {
        RoomManager& m = loadRooms(seed);
        // The cells are copied out as values, because the next loadRooms() replaces the rooms they
        // come from.
        std::vector<Cell> out;
        for (const Ref<Room>& r : m.roomList) out.push_back(cellOf(m, *r));
        return out;
    };
    const auto a = layout(5);
    EXPECT_EQ(layout(5), a);
    EXPECT_NE(layout(6), a);
}

TEST_F(WalkTest, KRebuildsTheMapWithNewDraws) {
    RoomManager& first = loadRooms(11);
    std::vector<Cell> before;
    for (const Ref<Room>& r : first.roomList) before.push_back(cellOf(first, *r));
    // K goes down on the next frame and up on the one after, so it is held for a single frame. The
    // random source is not seeded again in between, which is why the new layout differs.
    const int next = engine->time().frameCount + 1;
    script->key(next, Key::K, true);
    script->key(next + 1, Key::K, false);
    frames(3);
    EXPECT_EQ(engine->activeSceneName(), "rooms");
    RoomManager& again = generator();
    ASSERT_NE(&again, &first);
    ASSERT_EQ(again.roomList.count(), 15);
    std::vector<Cell> after;
    for (const Ref<Room>& r : again.roomList) after.push_back(cellOf(again, *r));
    EXPECT_NE(after, before);
    EXPECT_EQ(engine->findObjectsOfType<Room>().size(), 15u) << "the old map is gone";
}

}  // namespace
}  // namespace rooms_test
