#pragma once
// RoomService: the online room service as the engine's other parts see it: whether this player is
// connected to the room service, which player number it has in the room, and whether it is the
// room's master client (which runs the room's own objects). The connection itself (join, create,
// networked copies of templates) builds on this state; until it is there, the state is offline:
// not connected, player number 1, not master.
//
// One per engine (an engine module), so that every test starts offline.

#include "engine/core/Engine.h"

namespace tumblet {

class RoomService : public EngineModule {
public:
    explicit RoomService(Engine& engine) : m_engine(engine) {}

    /// The service of the current engine (made on first use).
    static RoomService& get();

    /// Connected to the room service. Default: false.
    static bool isConnected() { return get().m_connected; }
    static void setConnected(bool connected) { get().m_connected = connected; }

    /// This player's number in the room (players count from 1). Default: 1.
    static int localPlayerId() { return get().m_localPlayerId; }
    static void setLocalPlayerId(int id) { get().m_localPlayerId = id; }

    /// This player runs the room's own objects (views owned by no player). Default: false.
    static bool isMasterClient() { return get().m_masterClient; }
    static void setMasterClient(bool master) { get().m_masterClient = master; }

private:
    Engine& m_engine;
    bool m_connected = false;
    int m_localPlayerId = 1;
    bool m_masterClient = false;
};

} // namespace tumblet
