#pragma once
// Room: one room of the generated map. It keeps its four door flags (set by the generator's
// neighbour test), shows its grid distance from the world origin on its label, opens its door
// objects on its first frame, and points the follow camera at itself when the hero walks in.
//
// The flags name the door objects of the same letter, and each records one neighbour cell:
// menBoL the cell at +x, menBoR -x, menBoT +y, menBoB -y (with positive grid steps). So the door
// object wired as menL is the one on the room's +x side.

#include "engine/core/GameObject.h"
#include "game/foundation/Mono.h"

namespace tumblet {
class TextMesh;
}

class Room : public Mono {
    TUMBLET_COMPONENT(Room)

    /// The door objects (level author); each is active exactly when its flag is set.
    tumblet::Ref<tumblet::GameObject> menL;
    tumblet::Ref<tumblet::GameObject> menR;
    tumblet::Ref<tumblet::GameObject> menT;
    tumblet::Ref<tumblet::GameObject> menB;
    /// Door flags: a room lies at +x (L), -x (R), +y (T), -y (B).
    bool menBoL = false;
    bool menBoR = false;
    bool menBoT = false;
    bool menBoB = false;
    /// Shows biaoshi (a label in the world, over the room).
    tumblet::Ref<tumblet::TextMesh> wenben;
    /// Number of door flags set, added up by UpdateRooms (which runs once per room).
    int doorNum = 0;
    /// Manhattan grid distance of the room from the world origin.
    int biaoshi = 0;

    /// Step label and door count, from the room's world position and the grid steps. The distance
    /// is |x / pianyiX| + |y / pianyiY| with each term rounded to the nearest whole step, since
    /// positions are sums of float steps (seven steps of 0.7 add up to 4.8999996, and
    /// 4.8999996 / 0.7 reads 6.9999995).
    void UpdateRooms(float pianyiX, float pianyiY);

protected:
    /// On the first frame: each door object on or off by its flag (L, R, T, B in that order).
    void onStart() override;
    /// A collider tagged "Player" entering the room's trigger area: the follow camera's target
    /// becomes this room.
    void onTriggerEnter(tumblet::Collider2D& other) override;
};
