/*
 * Builds a map in two phases that share roomList and the spawn point. The first alternates between
 * copying the room template at the spawn point and walking that point to a free cell. The second,
 * RoomSet, reads neighbours through physics queries, so it starts only when the rooms are placed.
 * It gives each room its flags, label and wall, and FindEndRoom then chooses from those labels and
 * door counts.
 */
#include "game/rooms/RoomManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

using namespace tumblet;

TUMBLET_REFLECT(RoomManager) {
    t.base<Mono>();
    t.field("fangjian", &RoomManager::fangjian);
    t.field("count", &RoomManager::count);
    t.field("kaishi", &RoomManager::kaishi);
    t.field("jieshu", &RoomManager::jieshu);
    t.field("shengchengdian", &RoomManager::shengchengdian);
    t.field("pianyiX", &RoomManager::pianyiX);
    t.field("pianyiY", &RoomManager::pianyiY);
    t.field("roomList", &RoomManager::roomList);
    t.field("roomLayer", &RoomManager::roomLayer);
    t.field("roomMeiju", &RoomManager::roomMeiju);
    t.field("endRoom", &RoomManager::endRoom);
    t.field("maxStep", &RoomManager::maxStep);
    t.field("farRoom", &RoomManager::farRoom);
    t.field("lessRoom", &RoomManager::lessRoom);
    t.field("danxianRoom", &RoomManager::danxianRoom);
    t.field("suoyouqiang", &RoomManager::suoyouqiang);
    t.method("setPianyi", &RoomManager::setPianyi);
    t.method("RoomSet", &RoomManager::RoomSet);
    t.method("FindEndRoom", &RoomManager::FindEndRoom);
}

namespace {

/// Whether a room collider covers the cell centre at (x, y).
bool occupied(float x, float y, LayerMask mask) {
    return Physics2D::overlapCircleAny(Vec2{x, y}, RoomManager::kProbeRadius, mask);
}

}  // namespace

bool RoomManager::stepsUsable() const { return pianyiX != 0 && pianyiY != 0; }

void RoomManager::onStart() {
    Mono::onStart();
    // Returning here also skips RoomSet, which needs at least one room in the list.
    if (!stepsUsable()) {
        Log::format("RoomManager: grid step pianyiX {} / pianyiY {} is 0, no rooms placed", pianyiX, pianyiY);
        return;
    }
    // The room goes where the point stands, and the walk then prepares the next cell. The first
    // room therefore sits at the spawn point's initial position, and one more walk follows the
    // last room.
    for (int i = 0; i < count; ++i) {
        GameObject& copy = instantiate(fangjian, shengchengdian->position(), Quat::identity());
        roomList.add(Ref<Room>(copy.getComponent<Room>()));
        setPianyi();
        // A walk that gave up leaves the point on a room: another copy there would overlap it.
        if (m_walkGaveUp) break;
    }
    // Door flags depend on the neighbours' colliders, so a room finished before its neighbours
    // were placed would miss doors.
    RoomSet();
}

void RoomManager::onUpdate() {
    Mono::onUpdate();
    if (Input::getKeyDown(Key::K)) SceneManager::loadScene(SceneManager::activeSceneName());
}

void RoomManager::setPianyi() {
    m_lastWalkLength = 0;
    m_walkGaveUp = false;
    if (!stepsUsable()) {
        Log::format("RoomManager.setPianyi: grid step pianyiX {} / pianyiY {} is 0, the walk cannot leave a cell", pianyiX,
                    pianyiY);
        m_walkGaveUp = true;
        return;
    }
    // A walk of a real layout crosses a few dozen cells (about a thousand at most for 5000 rooms);
    // one that goes on far beyond that never finds a free cell (every cell it reaches is taken).
    const long long limit = 10LL * std::max(count, 0) + 100;
    // The point walks in a local copy and the spawn point is moved once, to where the walk ends:
    // nothing can look at it in between, and every transform moved before a query makes the
    // physics module look over all colliders again.
    Transform& point = *shengchengdian;
    Vec3 p = point.position();
    for (;;) {
        // The cast needs a draw from 0 to 3, the values of RoomMeiju. Each draw is independent, so
        // a step may undo the one before; the walk then simply goes on from that cell.
        const int d = Random::range(0, 4);
        roomMeiju = static_cast<RoomMeiju>(d);
        switch (roomMeiju) {
        case RoomMeiju::shang: p.y += pianyiY; break;
        case RoomMeiju::xia: p.y -= pianyiY; break;
        case RoomMeiju::zuo: p.x -= pianyiX; break;
        case RoomMeiju::you: p.x += pianyiX; break;
        }
        ++m_lastWalkLength;
        if (!occupied(p.x, p.y, roomLayer)) break;
        // Tested after the free-cell check, so a free cell reached on the very last step still
        // counts as success. With count 10 the limit is 200, and the walk gives up when its 200th
        // cell is taken too.
        if (m_lastWalkLength >= limit) {
            Log::format("RoomManager.setPianyi: no free cell after {} cells, the walk stops at ({}, {})", m_lastWalkLength, p.x,
                        p.y);
            m_walkGaveUp = true;
            break;
        }
    }
    // Also runs after giving up, which leaves the point on a taken cell; m_walkGaveUp is what
    // tells callers the two endings apart.
    point.setPosition(p);
}

void RoomManager::RoomSet() {
    Ref<Room> first = roomList[0];
    Ref<SpriteRenderer>(first->gameObject().getComponent<SpriteRenderer>())->setColor(kaishi);
    endRoom = Ref<GameObject>(&first->gameObject());
    for (int i = 0; i < roomList.count(); ++i) {
        Ref<Room> room = roomList[i];
        RoomSetMsg(room, room->transform().position());
    }
    // Must follow the loop, since it compares the labels and door counts of all rooms.
    FindEndRoom();
    // Coloured last, so where the end room is also the first room, as on a one-room map at the
    // origin, the end colour replaces the start colour.
    Ref<SpriteRenderer>(endRoom->getComponent<SpriteRenderer>())->setColor(jieshu);
}

void RoomManager::RoomSetMsg(Ref<Room> rm, Vec3 roomPos) {
    // The flags come first because UpdateRooms counts them into doorNum, and wallFor needs both. A
    // room with neighbours only at +x and +y gets menBoL and menBoT, a count of 2 and the wall
    // qiang_Youshang.
    rm->menBoL = occupied(roomPos.x + pianyiX, roomPos.y, roomLayer);
    rm->menBoR = occupied(roomPos.x - pianyiX, roomPos.y, roomLayer);
    rm->menBoT = occupied(roomPos.x, roomPos.y + pianyiY, roomLayer);
    rm->menBoB = occupied(roomPos.x, roomPos.y - pianyiY, roomLayer);
    rm->UpdateRooms(pianyiX, pianyiY);
    if (const Template* wall = wallFor(suoyouqiang, rm->doorNum, rm->menBoL, rm->menBoR, rm->menBoT, rm->menBoB))
        instantiate(*wall, roomPos, Quat::identity());
}

// The letters follow the door flags, where L means +x, while the wall names use R or You for that
// side. A lone neighbour at +x therefore sets L and selects qiang_R. A count of 0 falls to the
// default, so a room without neighbours gets no wall.
const Template* RoomManager::wallFor(const Suoyouqiang& w, int doorNum, bool L, bool R, bool T, bool B) {
    switch (doorNum) {
    case 1:
        if (T) return &w.qiang_top;
        if (B) return &w.qiang_bot;
        if (L) return &w.qiang_R;
        if (R) return &w.qiang_L;
        return nullptr;
    case 2:
        if (T && L) return &w.qiang_Youshang;
        if (T && R) return &w.qiang_Zuoshang;
        if (T && B) return &w.qiang_shangxia;
        if (B && L) return &w.qiang_Youxia;
        if (B && R) return &w.qiang_Zuoxia;
        if (L && R) return &w.qiang_zuoyou;
        return nullptr;
    case 3:
        if (L && T && B) return &w.qiang_Youshangxia;
        if (R && T && B) return &w.qiang_ZuoShangxia;
        if (L && R && B) return &w.qiang_Zuoyouxia;
        if (L && R && T) return &w.qiang_Shangzuoyou;
        return nullptr;
    case 4:
        if (L && R && T && B) return &w.qiang_Zhong;
        return nullptr;
    default: return nullptr;
    }
}

void RoomManager::FindEndRoom() {
    for (const Ref<Room>& room : roomList)
        if (room->biaoshi > maxStep) maxStep = room->biaoshi;
    // A second pass is needed because the rings are known only once maxStep is final. Labels 0, 1,
    // 2, 3, 2 put the 3 in farRoom and both 2s in lessRoom.
    for (const Ref<Room>& room : roomList) {
        const long long b = room->biaoshi;
        if (b == maxStep) farRoom.add(Ref<GameObject>(&room->gameObject()));
        if (b == static_cast<long long>(maxStep) - 1) lessRoom.add(Ref<GameObject>(&room->gameObject()));
    }
    // One door means a dead end; the test also admits 0, so a map of a single room still has a
    // candidate.
    for (const Ref<GameObject>& g : farRoom)
        if (Ref<Room>(g->getComponent<Room>())->doorNum <= 1) danxianRoom.add(g);
    for (const Ref<GameObject>& g : lessRoom)
        if (Ref<Room>(g->getComponent<Room>())->doorNum <= 1) danxianRoom.add(g);
    // Dead ends of both rings share one draw, so the outer ring has no priority. Four rooms in a
    // square from the origin have two doors each, so the choice falls back to farRoom, the
    // opposite corner.
    List<Ref<GameObject>>& pool = danxianRoom.count() > 0 ? danxianRoom : farRoom;
    const int pick = Random::range(0, pool.count());
    endRoom = pool[pick];
}
