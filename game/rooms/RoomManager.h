#pragma once
// RoomManager: the room layout generator. On its first frame it places `count` copies of the room
// template by a random walk on a grid (each room next to one placed before, so the rooms form one
// cluster), then finishes the map in one pass (RoomSet): the first room's colour, every room's
// door flags, distance label and wall piece, and the end room, a dead end in the outermost or
// second-outermost distance ring where there is one. The K key reloads the scene, which builds a
// new map from the next numbers of the engine's random source.
//
// The walk tests a cell for a room by a circle of radius 0.2 at its centre against the colliders
// on `roomLayer`, so a room's collider there must cover its own centre and not its neighbours'.

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/List.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/foundation/Mono.h"
#include "game/rooms/Room.h"
#include "game/rooms/RoomMeiju.h"
#include "game/rooms/Suoyouqiang.h"

class RoomManager : public Mono {
    TUMBLET_COMPONENT(RoomManager)

    /// Radius of the circle that tests a cell for a room.
    static constexpr float kProbeRadius = 0.2f;

    /// The room template: a Room and a collider on a layer of roomLayer.
    tumblet::Template fangjian;
    /// Rooms to place. 0 or less places none (and RoomSet then fails on the empty list).
    int count = 1;
    /// Colour of the first room.
    tumblet::Color kaishi{0, 0, 0, 0};
    /// Colour of the end room.
    tumblet::Color jieshu{0, 0, 0, 0};
    /// The spawn point; the walk moves it in world space.
    tumblet::Ref<tumblet::Transform> shengchengdian;
    /// Grid steps in x and y, world units; both must be non-zero.
    float pianyiX = 0;
    float pianyiY = 0;
    /// The placed rooms, in order of placement (the first is the start room).
    tumblet::List<tumblet::Ref<Room>> roomList;
    /// Layers of the room colliders; the occupancy and neighbour tests see only these.
    tumblet::LayerMask roomLayer{0};
    /// Direction of the latest walk step.
    RoomMeiju roomMeiju = RoomMeiju::shang;
    /// The largest distance label of all rooms (found by FindEndRoom from its configured start).
    int maxStep = 0;
    /// End-room candidates: the outermost ring, the ring inside it, and the dead ends of both.
    /// Appended to, never cleared.
    tumblet::List<tumblet::Ref<tumblet::GameObject>> farRoom;
    tumblet::List<tumblet::Ref<tumblet::GameObject>> lessRoom;
    tumblet::List<tumblet::Ref<tumblet::GameObject>> danxianRoom;
    /// The fifteen wall templates.
    Suoyouqiang suoyouqiang;

    /// One walk from where the spawn point stands to the next free cell: random steps of one cell,
    /// never back, until the circle test finds no room. It gives up (one log line, the point left
    /// where it is) after 10 x count + 100 cells, far beyond any real walk, and does not move at
    /// all when a grid step is 0 (one log line).
    void setPianyi();
    /// The finishing pass: start colour, RoomSetMsg for each room in order, FindEndRoom, end colour.
    void RoomSet();
    /// Door flags of one room by its four neighbour cells, its label and door count, its wall piece.
    void RoomSetMsg(tumblet::Ref<Room> rm, tumblet::Vec3 roomPos);
    /// Picks the end room at random among the dead ends of the two outermost rings, else among the
    /// outermost ring.
    void FindEndRoom();

    /// The chosen end room (the first room until FindEndRoom has run); empty before RoomSet.
    const tumblet::Ref<tumblet::GameObject>& endRoomObject() const { return endRoom; }
    /// Whether the last placement walk gave up (the spawn point stands on a room).
    bool walkGaveUp() const { return m_walkGaveUp; }
    /// Cells the last placement walk crossed (1 when the first step found a free cell).
    int lastWalkLength() const { return m_lastWalkLength; }
    /// The wall template for a door count and flags, by the wall table; nullptr for none.
    static const tumblet::Template* wallFor(const Suoyouqiang& walls, int doorNum, bool L, bool R, bool T, bool B);

protected:
    /// On the first frame: the placement walk, then RoomSet.
    void onStart() override;
    /// Each frame: K reloads the scene.
    void onUpdate() override;

private:
    bool stepsUsable() const;

    tumblet::Ref<tumblet::GameObject> endRoom;
    bool m_walkGaveUp = false;
    int m_lastWalkLength = 0;
};
