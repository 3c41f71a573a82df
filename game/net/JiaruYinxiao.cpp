/*
 * Compares the player count with that of the previous update and plays once per rise, however many
 * came in; no room counts as 0, so rejoining sounds again.
 */
#include "game/net/JiaruYinxiao.h"

#include "engine/audio/AudioSource.h"
#include "engine/net/RoomService.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet::net {

TUMBLET_REFLECT(JiaruYinxiao) {
    t.base<Mono>();
    t.field("sound", &JiaruYinxiao::sound);
}

void JiaruYinxiao::onUpdate() {
    Mono::onUpdate();
    const RoomInfo* room = RoomService::currentRoom();
    const std::size_t players = room ? room->players.size() : 0;
    if (players > m_players && sound) sound->play();
    m_players = players;
}

}  // namespace tumblet::net
