/*
 * Gets from creation to a spawned player through callbacks: creation starts the connection, the
 * connected callback asks for the room, and the joined callback spawns the copy.
 */
#include "game/net/Lang.h"

#include "engine/core/Log.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet::net {

TUMBLET_REFLECT(Lang) {
    t.field("shengcdian", &Lang::shengcdian).required();
    t.field("z", &Lang::z);
    t.field("text", &Lang::text);
}

void Lang::onCreate() { RoomService::connectUsingSettings(); }

void Lang::onUpdate() {
    // Outside a room the label keeps its last text.
    if (const RoomInfo* room = RoomService::currentRoom()) text->setText("当前房间:" + room->description);
}

void Lang::onConnectedToMaster() {
    RoomCallbacks::onConnectedToMaster();
    Log::line("连接成功");
    RoomService::joinOrCreateRoom("rooms", RoomOptions{4});
}

void Lang::onJoinedRoom() {
    RoomCallbacks::onJoinedRoom();
    GameObject& copy = RoomService::instantiate("PlayerSp", shengcdian->localPosition(), Quat::identity(), 0);
    // Keeps the copy's x and y and replaces only z.
    const Vec3 p = copy.transform().localPosition();
    copy.transform().setLocalPosition({p.x, p.y, z});
}

}  // namespace tumblet::net
