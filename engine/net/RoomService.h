#pragma once
// RoomService: the online room service as the game sees it. It connects to a room server (the
// settings file assets/settings/room.json, or the launcher's --room-server HOST:PORT), joins or
// creates rooms by name, spawns networked copies of templates and keeps them in sync: our own
// moving copies' transforms go out sendRate times a second, other players' copies are made, moved
// (interpolated, with their owner's scale and animation state) and removed as the server says. When no server is reachable and
// the settings allow it, the service starts an embedded room server on the configured loopback port, served by the connection's
// own I/O thread, and joins it; a second game on the machine then finds the port taken and joins as a client.
//
// Threads: the transport's I/O thread only cuts received frames and queues their messages (one
// lock). Everything else, state and callbacks, happens on the game loop in the module's network
// phase (step 2, after input), before any per-frame hook.
//
// One per engine (an engine module), so every test starts offline: not connected, player number 1,
// not master, no room.

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/net/ConnectionSettings.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tumblet {

class Transport;
class NetworkView;
namespace room {
struct Message;
}

/// Where the room service connects and how it behaves: the connection members every client's
/// settings file has (engine/net/ConnectionSettings.h), with the room service's defaults, and its own.
struct RoomSettings : ConnectionSettings {
    int sendRate = 20;  ///< transform updates of our moving copies per second
    /// Start an embedded room server on host:port (loopback only) when none answers.
    bool embeddedServer = true;
    /// Servers a redirect may send the game to: "HOST" (any port) or "HOST:PORT". Empty (the
    /// default): only the host it connected to.
    std::vector<std::string> redirectServers;

    RoomSettings() : ConnectionSettings{"127.0.0.1", 5055, 5056, std::chrono::milliseconds(1000)} {}

    /// Reads a settings document ({"host", "port", "wsPort", "connectTimeout" (s), "sendRate",
    /// "embeddedServer", "redirectServers"}); missing members keep their defaults. Throws std::runtime_error naming
    /// the member for a value of the wrong kind or out of range.
    static RoomSettings parse(std::string_view json);
    /// The settings in force: the file's (or the defaults), with the launcher's override. Where
    /// the build's transport speaks WebSocket (Transport::usesWebSocket()), `port` is the file's
    /// `wsPort`; an override names the port of the build's own transport.
    static RoomSettings current();
    /// Makes later connects go to host:port (the launcher's --room-server option).
    static void setServerOverride(std::string host, std::uint16_t port);
    static void clearServerOverride();
};

/// Options of a room made by joinOrCreateRoom.
struct RoomOptions {
    int maxPlayers = 4;
};

/// The room the client is in.
struct RoomInfo {
    std::string name;
    std::string description;  ///< the server's text, "rooms 2/4"
    int maxPlayers = 0;
    std::vector<int> players;
};

class RoomService : public EngineModule {
public:
    explicit RoomService(Engine& engine);
    ~RoomService() override;

    /// The service of the current engine (made on first use).
    static RoomService& get();

    /// Connected to the room server (welcomed). Default: false.
    static bool isConnected() { return get().m_connected; }
    static void setConnected(bool connected) { get().m_connected = connected; }

    /// This player's number on the server (players count from 1). Default: 1.
    static int localPlayerId() { return get().m_localPlayerId; }
    static void setLocalPlayerId(int id) { get().m_localPlayerId = id; }

    /// What last went wrong with the room, for a message the player can read; None once a room
    /// is joined again. Unreachable: no connection could be made; Lost: the connection ended;
    /// Refused: the server would not let this player into the room.
    enum class Fault { None, Unreachable, Lost, Refused };
    static Fault fault() { return get().m_fault; }

    /// This player runs the room's own objects (views owned by no player). Default: false.
    static bool isMasterClient() { return get().m_masterClient; }
    static void setMasterClient(bool master) { get().m_masterClient = master; }

    // --- the connection -------------------------------------------------------------------------
    /// Connects with RoomSettings::current() (blocking at most its connect timeout; starting the
    /// embedded server when none answers and the settings allow it). The connected callback follows
    /// in a later network phase. False, with one log line, when no connection could be made. In the
    /// browser the connect cannot block: true while it is under way, and a failed one is the same
    /// one log line when it ends (the service is then offline again).
    static bool connectUsingSettings();
    /// Connects to `settings` (tests give their own).
    bool connect(const RoomSettings& settings);
    /// Closes the connection (and any embedded server); remote copies are removed.
    void disconnect();
    /// The room the client is in, or nullptr.
    static const RoomInfo* currentRoom() { return get().m_room ? &*get().m_room : nullptr; }
    /// Asks to join the room `name`, creating it with `options` when it does not exist. The
    /// room-joined callback follows when it is joined; a refusal is one log line.
    static void joinOrCreateRoom(const std::string& name, const RoomOptions& options);
    /// Makes a networked copy of the template `templateName` at once (its root named as the
    /// template, its network view ours) and, while in a room, has the server replicate it there
    /// (outside a room the copy stays local), with `data` (null when not given) for the others'
    /// copies. Throws the template's load error.
    static GameObject& instantiate(const std::string& templateName, Vec3 position, Quat rotation, int group = 0);
    static GameObject& instantiate(const std::string& templateName, Vec3 position, Quat rotation, int group,
                                   const nlohmann::json& data);
    /// Makes later connects use transports made by `make` (an empty function: the build's own,
    /// Transport::makeDefault()). Tests pass one whose connect ends later, as the browser's does.
    static void setTransportFactory(std::function<std::unique_ptr<Transport>()> make);
    /// The embedded server's port while this client hosts one, else 0.
    std::uint16_t embeddedServerPort() const;

    // --- engine module --------------------------------------------------------------------------
    void network() override;
    void onSceneUnloading() override;

    /// The ids a copy being spawned gets before its creation hooks run (NetworkView reads them).
    struct PendingView {
        int viewId = 0;
        int ownerId = 0;
    };
    static std::optional<PendingView> pendingView();

    struct Connection;  // the transport side (opaque)

private:
    /// The network phase's steps: the messages received since the last frame (false when the
    /// connection ended or changed in them), remote copies closing in on their owners' places,
    /// our copies' updates.
    bool applyReceived();
    void followRemoteCopies(float dt);
    void sendOurCopies(float dt);
    void apply(const room::Message& m);
    // apply's steps, one per kind of message.
    void applyWelcome(const room::Message& m);
    void applyRedirect(const room::Message& m);
    void applyJoined(const room::Message& m);
    void applyRoomChanged(const room::Message& m);
    void applySpawned(const room::Message& m);
    void applyMoved(const room::Message& m);
    void applyRemoved(const room::Message& m);
    void send(std::vector<std::uint8_t> frame);
    void lost();
    void removeRemoteCopies();
    GameObject& spawnCopy(const std::string& templateName, int viewId, int ownerId, Vec3 position, Quat rotation);
    template <typename F>
    void raise(const char* hook, F&& f);

    struct Copy {
        Ref<GameObject> object;
        int ownerId = 0;
        bool remote = false;
        // A remote copy: where its owner says it is, and the owner's animation state last played.
        Vec3 target{};
        float rotation = 0;
        float animState = -1;
        float animEntries = -1;
        // Our copy: the numbers of its last update sent (none yet: empty).
        std::vector<float> lastSent;
    };
    void applyState(Copy& c, std::span<const float> state);

    Engine& m_engine;
    bool m_connected = false;
    int m_localPlayerId = 1;
    bool m_masterClient = false;
    Fault m_fault = Fault::None;
    std::optional<RoomInfo> m_room;
    std::unique_ptr<Connection> m_connection;
    // Counts connections made and ended: a message batch stops when it changes under it (a new
    // connection may sit at the old one's address, so the pointer cannot tell).
    std::uint64_t m_connectionTurn = 0;
    std::map<int, Copy> m_copies;  // by view id
    int m_nextView = 1;
    std::optional<PendingView> m_pending;
    RoomSettings m_settings;
    double m_sendClock = 0;
    // The last join asked for, which a redirect to the room's server repeats there.
    std::optional<std::pair<std::string, RoomOptions>> m_joining;
    int m_redirects = 0;    // followed since the last join succeeded
    bool m_rejoin = false;  // the welcome of the server redirected to sends the join again
};

/// A behaviour that receives the room service's callbacks. A subclass overrides the handlers it
/// needs and calls the inherited one first. Run on the game loop, in the network phase.
class RoomCallbacks : public Behaviour {
public:
    /// Connected to the room server (the player has its number).
    virtual void onConnectedToMaster() {}
    /// The room asked for has been joined (currentRoom() is set).
    virtual void onJoinedRoom() {}
};

}  // namespace tumblet
