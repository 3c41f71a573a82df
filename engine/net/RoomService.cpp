#include "engine/net/RoomService.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Errors.h"
#include "engine/net/AsioTransport.h"
#include "engine/net/NetworkView.h"
#include "engine/net/Transport.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/room/RoomProtocol.h"
#include "engine/net/room/RoomServer.h"
#include "engine/physics/Rigidbody2D.h"

#include <nlohmann/json.hpp>

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <utility>

namespace tumblet {
namespace {

using room::Kind;

ServerOverride& serverOverride() {
    static ServerOverride o;
    return o;
}

std::function<std::unique_ptr<Transport>()>& transportFactory() {
    static std::function<std::unique_ptr<Transport>()> make;
    return make;
}

/// Copies further than this from where the server says they are jump there (a respawn, a teleport).
constexpr float kSnapDistance = 6.0f;
/// Fraction of the remaining distance a remote copy covers per second of frame time (clamped to 1).
constexpr float kFollowRate = 15.0f;
/// Copies closer than this to where the server says they are land there.
constexpr float kLandDistance = 0.001f;
/// State entry counts go out modulo this, so that a float holds them exactly.
constexpr unsigned kEntriesWrap = 1u << 20;

/// The numbers of a copy's update after x, y, z and rotation: its local scale x and y, then, when
/// it has an animator with a controller, the current state's index, the state entry count and the
/// controller's parameters other than triggers, in the controller's order (bools as 0 or 1).
/// Triggers are left out: they last one frame and a periodic update would miss them; the state
/// they lead to is sent instead.
void appendState(const GameObject& g, std::vector<float>& out) {
    const Vec3 scale = g.transform().localScale();
    out.push_back(scale.x);
    out.push_back(scale.y);
    const Animator* a = g.getComponent<Animator>();
    if (!a || !a->controller()) return;
    out.push_back(static_cast<float>(a->currentStateIndex()));
    out.push_back(static_cast<float>(a->stateEntries() % kEntriesWrap));
    for (const AnimParameter& p : a->controller()->parameters) {
        if (out.size() >= room::kMaxTransformFloats) break;
        switch (p.type) {
        case AnimParamType::Int: out.push_back(static_cast<float>(a->getInteger(p.name))); break;
        case AnimParamType::Float: out.push_back(a->getFloat(p.name)); break;
        case AnimParamType::Bool: out.push_back(a->getBool(p.name) ? 1.0f : 0.0f); break;
        case AnimParamType::Trigger: break;
        }
    }
}

// --- what a server sends -----------------------------------------------------------------------
// A server's messages are read field by field, each checked in the type it is kept in: a field
// of the wrong kind, a number beyond its type (a float beyond float range, an integer beyond an
// int) or a list beyond its bound throws BadMessage, and the message is dropped.

/// Received messages waiting for the game loop: at this many, the I/O side stops reading until the
/// game has taken them (a page in the background runs no frames; the server then drops a client
/// that does not read, at its own limit).
constexpr std::size_t kMaxInbox = 4096;
/// Longest list of players a room message may carry, and the longest text kept from one.
constexpr std::size_t kMaxPlayersListed = 256;
constexpr std::size_t kMaxTextField = 1024;

class BadMessage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const nlohmann::json* fieldOf(const nlohmann::json& fields, const char* key) {
    if (!fields.is_object()) return nullptr;
    auto it = fields.find(key);
    return it == fields.end() || it->is_null() ? nullptr : &*it;
}

std::string textField(const nlohmann::json& fields, const char* key, std::string fallback = {}) {
    const nlohmann::json* v = fieldOf(fields, key);
    if (!v) return fallback;
    if (!v->is_string() || v->get_ref<const std::string&>().size() > kMaxTextField)
        throw BadMessage(std::string("\"") + key + "\" is not a text of at most 1024 bytes");
    return v->get<std::string>();
}

long long integerField(const nlohmann::json& fields, const char* key, long long fallback, long long lo, long long hi) {
    const nlohmann::json* v = fieldOf(fields, key);
    if (!v) return fallback;
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) ||
        v->get<long long>() < lo || v->get<long long>() > hi)
        throw BadMessage(std::string("\"") + key + "\" is not a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi));
    return v->get<long long>();
}

float floatField(const nlohmann::json& fields, const char* key, float fallback = 0) {
    const nlohmann::json* v = fieldOf(fields, key);
    if (!v) return fallback;
    if (!v->is_number() || !(std::fabs(v->get<double>()) <= std::numeric_limits<float>::max()))
        throw BadMessage(std::string("\"") + key + "\" is not a number within the range of a float");
    return static_cast<float>(v->get<double>());
}

std::vector<int> playersField(const nlohmann::json& fields, const char* key, std::vector<int> fallback = {}) {
    const nlohmann::json* v = fieldOf(fields, key);
    if (!v) return fallback;
    if (!v->is_array() || v->size() > kMaxPlayersListed)
        throw BadMessage(std::string("\"") + key + "\" is not a list of players");
    std::vector<int> out;
    for (const nlohmann::json& p : *v) {
        if (!p.is_number_integer() || p.get<long long>() < 1 || p.get<long long>() > std::numeric_limits<std::int32_t>::max())
            throw BadMessage(std::string("\"") + key + "\" lists something that is not a player's number");
        out.push_back(static_cast<int>(p.get<long long>()));
    }
    return out;
}

/// Whether player `id` has view ids that fit the 32 bits they travel in: p * 1000 + 999.
bool hasViewIds(std::int64_t id) {
    return id >= 1 && id * room::kViewsPerPlayer + (room::kViewsPerPlayer - 1) <= std::numeric_limits<std::int32_t>::max();
}

/// Kinds whose fault leaves the session unknown (who we are, which room, where to go): the
/// connection is closed rather than the message dropped.
bool sessionKind(Kind k) { return k == Kind::Welcome || k == Kind::Joined || k == Kind::RoomChanged || k == Kind::Redirect; }

/// A redirect may be followed to `host`:`port`: to one of `allowed` ("HOST" or "HOST:PORT") when
/// the settings list any, else only to the host the game connected to.
bool redirectAllowed(const RoomSettings& settings, const std::string& host, std::uint16_t port) {
    auto sameHost = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    if (settings.redirectServers.empty()) return sameHost(host, settings.host);
    for (const std::string& entry : settings.redirectServers) {
        if (auto endpoint = net::parseEndpoint(entry)) {
            if (sameHost(endpoint->host, host) && endpoint->port == port) return true;
        } else if (const auto plain = net::parseHost(entry); sameHost(plain ? *plain : entry, host)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// --- settings ---------------------------------------------------------------------------------

RoomSettings RoomSettings::parse(std::string_view text) {
    constexpr std::string_view what = "room settings";
    const nlohmann::json j = parseSettingsObject(text, what);
    RoomSettings s;
    readConnectionSettings(j, s, what);
    auto refuse = [&](std::string_view member, std::string_view expected) {
        throw std::runtime_error(fmt::format("{}: /{}: expected {}", what, member, expected));
    };
    if (const auto it = j.find("sendRate"); it != j.end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > 60)
            refuse("sendRate", "a whole number from 1 to 60");
        s.sendRate = it->get<int>();
    }
    if (const auto it = j.find("embeddedServer"); it != j.end()) {
        if (!it->is_boolean()) refuse("embeddedServer", "true or false");
        s.embeddedServer = it->get<bool>();
    }
    if (const auto it = j.find("redirectServers"); it != j.end()) {
        constexpr std::string_view list = "a list of \"HOST\" or \"HOST:PORT\"";
        if (!it->is_array() || it->size() > 256) refuse("redirectServers", list);
        for (const auto& e : *it) {
            if (!e.is_string() || e.get_ref<const std::string&>().empty()) refuse("redirectServers", list);
            s.redirectServers.push_back(e.get<std::string>());
        }
    }
    return s;
}

RoomSettings RoomSettings::current() {
    RoomSettings s;
    readSettingsFile("settings/room.json", [&](std::string_view text) { s = parse(text); });
    serverOverride().applyTo(s);
    return s;
}

void RoomSettings::setServerOverride(std::string host, std::uint16_t port) { serverOverride().set({std::move(host), port}); }
void RoomSettings::clearServerOverride() { serverOverride().clear(); }

// --- the connection ----------------------------------------------------------------------------

/// The transport side: the I/O thread receives, cuts frames and queues messages; the game loop
/// takes them. `inbox` and `lost` are the only state both threads touch, under `mutex`.
struct RoomService::Connection {
    std::unique_ptr<Transport> transport;
    std::unique_ptr<room::RoomServer> server;  // embedded; lives on the transport's I/O thread
    std::array<std::uint8_t, 4096> buffer{};
    net::ByteList cache;  // I/O side only
    std::mutex mutex;
    std::deque<room::Message> inbox;
    bool lost = false;
    bool paused = false;  // the inbox is full: no receive is pending until the game loop takes it
    std::atomic<bool> closing{false};
    // startConnect: whether its call is still running, and the result it gave within it.
    bool starting = false;
    std::optional<std::error_code> startResult;

    /// Starts connecting; the result when the transport gave it before returning (natively),
    /// else nullopt: the connect ends later (the browser), and `connected` follows then.
    std::optional<std::error_code> start(const RoomSettings& settings) {
        starting = true;
        startResult.reset();
        transport->startConnect(settings.host, settings.port, settings.connectTimeout,
                                [this, host = settings.host, port = settings.port](std::error_code ec) {
                                    if (starting) startResult = ec;
                                    else connected(ec, host, port);
                                });
        starting = false;
        return startResult;
    }
    /// A connect that ended after start() returned: receive, or drop the connection in the next
    /// network phase with the one line a refused connect gives.
    void connected(std::error_code ec, const std::string& host, std::uint16_t port) {
        if (closing) return;
        if (!ec) {
            receive();
            return;
        }
        Log::format("room server {}:{}: {}", host, port, ec.message());
        std::lock_guard lock(mutex);
        lost = true;
    }

    void receive() {
        transport->receive(buffer, [this](std::error_code ec, std::size_t n) { received(ec, n); });
    }
    void received(std::error_code ec, std::size_t n) {
        if (closing) return;
        std::vector<room::Message> batch;
        try {
            if (ec) throw std::system_error(ec);
            if (n == 0) throw std::runtime_error("the server closed the connection");
            cache.append(std::span<const std::uint8_t>(buffer.data(), n));
            while (cache.size() >= 4) {
                std::int32_t length = 0;
                std::memcpy(&length, cache.data(), 4);
                if (length < 9 || length > room::kMaxBody) throw room::ProtocolError("a frame of a bad length");
                auto body = net::decodeFrame(cache);
                if (!body) break;
                batch.push_back(room::parse(*body));
            }
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex);
            for (auto& m : batch) inbox.push_back(std::move(m));
            if (!lost) Log::format("room server connection lost: {}", e.what());
            lost = true;
            transport->close();
            return;
        }
        {
            std::lock_guard lock(mutex);
            for (auto& m : batch) inbox.push_back(std::move(m));
            // A full inbox waits for the game loop, which receives again once it took the messages.
            if (inbox.size() >= kMaxInbox) {
                paused = true;
                return;
            }
        }
        receive();
    }
    /// The game loop took the inbox: a receive paused by a full one starts again.
    void resumeIfPaused(bool wasPaused) {
        if (wasPaused && !closing) receive();
    }
    /// Starts the embedded server on the transport's I/O thread; its error, if any. Waits at most
    /// kHostWait: an I/O thread that never started (or no longer runs) cannot serve it.
    std::error_code host(const RoomSettings& settings) {
        auto* asioTransport = dynamic_cast<AsioTransport*>(transport.get());
        if (!asioTransport) return std::make_error_code(std::errc::operation_not_supported);
        if (const std::error_code ec = asioTransport->startError()) return ec;
        room::RoomServer::Options options;
        options.host = settings.host;
        options.port = settings.port;
        options.log = [](std::string_view line) { Log::format("room server: {}", line); };
        // Shared with the posted work, which may run after a wait that gave up.
        auto result = std::make_shared<std::promise<std::error_code>>();
        auto future = result->get_future();
        auto made = std::make_shared<std::unique_ptr<room::RoomServer>>();
        asio::post(asioTransport->context(), [&io = asioTransport->context(), options, result, made] {
            auto s = std::make_unique<room::RoomServer>(io, options);
            const std::error_code ec = s->listen();
            if (!ec) *made = std::move(s);
            result->set_value(ec);
        });
        if (future.wait_for(kHostWait) != std::future_status::ready) {
            // The posted work owns what it makes; shutdown() stops the I/O side before it is freed.
            orphan = made;
            return std::make_error_code(std::errc::timed_out);
        }
        const std::error_code ec = future.get();
        if (!ec) server = std::move(*made);
        return ec;
    }
    void shutdown() {
        closing = true;
        if (server) {
            if (auto* asioTransport = dynamic_cast<AsioTransport*>(transport.get())) {
                auto done = std::make_shared<std::promise<void>>();
                auto future = done->get_future();
                asio::post(asioTransport->context(), [s = server.get(), done] {
                    s->stop();
                    done->set_value();
                });
                // A loop that no longer runs cannot stop it; the transport's shutdown ends it.
                future.wait_for(kHostWait);
            }
        }
        transport->shutdown();
        server.reset();
        orphan.reset();
    }
    /// How long the game waits for the I/O thread to start or stop the embedded server.
    static constexpr std::chrono::seconds kHostWait{5};
    // A server made after host() gave up waiting (kept until the I/O side has stopped).
    std::shared_ptr<std::unique_ptr<room::RoomServer>> orphan;
};

// --- the service -------------------------------------------------------------------------------

RoomService::RoomService(Engine& engine) : m_engine(engine) {}

RoomService::~RoomService() {
    if (m_connection) m_connection->shutdown();
}

RoomService& RoomService::get() { return Engine::current().module<RoomService>(); }

std::optional<RoomService::PendingView> RoomService::pendingView() {
    const Engine* e = Engine::currentOrNull();
    const RoomService* s = e ? e->findModule<RoomService>() : nullptr;
    return s ? s->m_pending : std::nullopt;
}

bool RoomService::connectUsingSettings() { return get().connect(RoomSettings::current()); }

bool RoomService::connect(const RoomSettings& settings) {
    disconnect();
    m_settings = settings;
    m_rejoin = false;
    m_redirects = 0;
    auto c = std::make_unique<Connection>();
    c->transport = transportFactory() ? transportFactory()() : Transport::makeDefault();
    std::optional<std::error_code> ec = c->start(settings);
    if (ec && *ec && settings.embeddedServer) {
        const bool loopback = settings.host == "127.0.0.1" || settings.host == "localhost";
        if (!loopback) {
            Log::format("room server {}:{}: {}", settings.host, settings.port, ec->message());
            c->shutdown();
            m_fault = Fault::Unreachable;
            return false;
        }
        // No server answers: this game serves the room on the connection's own I/O thread.
        if (const std::error_code hosted = c->host(settings)) {
            Log::format("room server {}:{}: {}; cannot serve it here: {}", settings.host, settings.port, ec->message(),
                        hosted.message());
        } else {
            Log::format("room server {}:{}: {}; serving it in this game", settings.host, settings.port, ec->message());
        }
        ec = c->start(settings);
    }
    if (ec && *ec) {
        Log::format("room server {}:{}: {}", settings.host, settings.port, ec->message());
        c->shutdown();
        m_fault = Fault::Unreachable;
        return false;
    }
    m_connection = std::move(c);
    ++m_connectionTurn;
    // Connected, or (in the browser) still connecting: then the connection receives once open.
    if (ec) m_connection->receive();
    m_sendClock = 0;
    return true;
}

void RoomService::setTransportFactory(std::function<std::unique_ptr<Transport>()> make) { transportFactory() = std::move(make); }

std::uint16_t RoomService::embeddedServerPort() const {
    // The server's port is fixed once it listens; reading it from the game loop is safe.
    return m_connection && m_connection->server ? m_settings.port : 0;
}

void RoomService::disconnect() {
    if (!m_connection) return;
    ++m_connectionTurn;
    m_connection->shutdown();
    m_connection.reset();
    m_connected = false;
    m_room.reset();
    removeRemoteCopies();
}

void RoomService::send(std::vector<std::uint8_t> frame) {
    if (!m_connection) return;
    if (const std::error_code ec = m_connection->transport->send(frame))
        Log::format("room server: a send failed: {}", ec.message());
}

void RoomService::joinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    RoomService& s = get();
    if (!s.m_connection) {
        Log::format("room \"{}\": not connected to a room server", name);
        return;
    }
    s.m_joining = {name, options};
    s.send(room::frame(Kind::JoinOrCreate, 0, 0, nlohmann::json{{"room", name}, {"maxPlayers", options.maxPlayers}}));
}

GameObject& RoomService::spawnCopy(const std::string& templateName, int viewId, int ownerId, Vec3 position, Quat rotation) {
    const Template t = Template::named(templateName);
    m_pending = PendingView{viewId, ownerId};
    struct Clear {
        std::optional<PendingView>& p;
        ~Clear() { p.reset(); }
    } clear{m_pending};
    GameObject& g = m_engine.instantiate(t, position, rotation);
    g.setName(templateName);
    NetworkView* view = g.getComponent<NetworkView>();
    if (!view) view = &g.addComponent<NetworkView>();
    view->viewId = viewId;
    view->ownerId = ownerId;
    // Another player's copy shows none of its owner's own parts (its on-screen controls).
    if (ownerId != m_localPlayerId)
        for (const Ref<GameObject>& part : view->localOnly)
            if (GameObject* o = part.get()) o->setActive(false);
    return g;
}

GameObject& RoomService::instantiate(const std::string& templateName, Vec3 position, Quat rotation, int group) {
    return instantiate(templateName, position, rotation, group, nlohmann::json());
}

GameObject& RoomService::instantiate(const std::string& templateName, Vec3 position, Quat rotation, int group,
                                     const nlohmann::json& data) {
    RoomService& s = get();
    if (s.m_nextView >= room::kViewsPerPlayer) throw std::runtime_error("no network view ids left for this player");
    // Worked out in 64 bits: a player's number comes from the server (checked on welcome).
    const std::int64_t id = static_cast<std::int64_t>(s.m_localPlayerId) * room::kViewsPerPlayer + s.m_nextView;
    if (!hasViewIds(s.m_localPlayerId) || id > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("player " + std::to_string(s.m_localPlayerId) + " has no network view ids");
    ++s.m_nextView;
    const int viewId = static_cast<int>(id);
    GameObject& g = s.spawnCopy(templateName, viewId, s.m_localPlayerId, position, rotation);
    Copy& c = s.m_copies[viewId];
    c.object = Ref<GameObject>(&g);
    c.ownerId = s.m_localPlayerId;
    if (s.m_room) {
        nlohmann::json fields{{"template", templateName},
                              {"x", position.x},
                              {"y", position.y},
                              {"z", position.z},
                              {"rotation", rotation.eulerAngles().z},
                              {"group", group}};
        if (!data.is_null()) fields["data"] = data;
        s.send(room::frame(Kind::Spawn, viewId, 0, fields));
    }
    return g;
}

template <typename F>
void RoomService::raise(const char* hook, F&& f) {
    for (RoomCallbacks* cb : m_engine.findObjectsOfType<RoomCallbacks>())
        if (cb->enabled()) Engine::dispatch(cb, hook, [&] { f(*cb); });
}

void RoomService::apply(const room::Message& m) {
    switch (m.kind) {
    case Kind::Welcome: applyWelcome(m); break;
    case Kind::Redirect: applyRedirect(m); break;
    case Kind::Joined: applyJoined(m); break;
    case Kind::JoinRefused:
        m_fault = Fault::Refused;
        // Texts a server sends are logged escaped: a newline in them cannot forge a line.
        Log::format("room \"{}\" refused: {}", Log::escaped(textField(m.fields, "room")),
                    Log::escaped(textField(m.fields, "reason")));
        break;
    case Kind::RoomChanged: applyRoomChanged(m); break;
    case Kind::Spawned: applySpawned(m); break;
    case Kind::Moved: applyMoved(m); break;
    case Kind::Removed: applyRemoved(m); break;
    case Kind::Refused: Log::format("room server refused a request: {}", Log::escaped(textField(m.fields, "reason"))); break;
    default: break;
    }
}

void RoomService::applyWelcome(const room::Message& m) {
    // Our number names our copies' view ids; one without ids that fit 32 bits cannot play.
    if (!hasViewIds(m.are)) throw BadMessage("player number " + std::to_string(m.are) + " has no view ids");
    m_connected = true;
    m_localPlayerId = m.are;
    m_nextView = 1;
    if (m_rejoin && m_joining) {
        // Connected to the server a redirect named: the game asked already, so no second callback.
        m_rejoin = false;
        send(room::frame(Kind::JoinOrCreate, 0, 0,
                         nlohmann::json{{"room", m_joining->first}, {"maxPlayers", m_joining->second.maxPlayers}}));
        return;
    }
    raise("onConnectedToMaster", [](RoomCallbacks& cb) { cb.onConnectedToMaster(); });
}

void RoomService::applyRedirect(const room::Message& m) {
    // The room lives on another server (several share a room directory): connect there and ask again.
    const std::string host = textField(m.fields, "host");
    // The browser's transport reaches the holder's WebSocket port (0: it has none).
    const int port = static_cast<int>(integerField(m.fields, Transport::usesWebSocket() ? "wsPort" : "port", 0, 0, 65535));
    const std::string roomName = textField(m.fields, "room");
    if (host.empty() || port < 1 || !m_joining || m_joining->first != roomName || ++m_redirects > 3) {
        Log::format("room \"{}\": a redirect to {}:{} not followed", Log::escaped(roomName), Log::escaped(host), port);
        return;
    }
    // Only to the servers the settings allow: by default the host the game connected to.
    if (!redirectAllowed(m_settings, host, static_cast<std::uint16_t>(port))) {
        Log::format("room \"{}\": a redirect to {}:{} not followed: not an allowed server", Log::escaped(roomName),
                    Log::escaped(host), port);
        return;
    }
    Log::format("room \"{}\" is on {}:{}; connecting there", Log::escaped(roomName), Log::escaped(host), port);
    RoomSettings there = m_settings;
    there.host = host;
    there.port = static_cast<std::uint16_t>(port);
    there.embeddedServer = false;
    const auto joining = m_joining;
    const int redirects = m_redirects;
    if (connect(there)) {
        m_joining = joining;
        m_redirects = redirects;
        m_rejoin = true;
    }
}

void RoomService::applyJoined(const room::Message& m) {
    RoomInfo info;
    info.name = textField(m.fields, "room");
    info.description = textField(m.fields, "description");
    info.maxPlayers = static_cast<int>(integerField(m.fields, "maxPlayers", 0, 0, kMaxPlayersListed));
    info.players = playersField(m.fields, "players");
    m_masterClient = !info.players.empty() && info.players.front() == m_localPlayerId;
    m_room = std::move(info);
    m_redirects = 0;
    m_fault = Fault::None;
    raise("onJoinedRoom", [](RoomCallbacks& cb) { cb.onJoinedRoom(); });
}

void RoomService::applyRoomChanged(const room::Message& m) {
    if (!m_room) return;
    // Both read before either is kept: a bad message changes nothing.
    std::string description = textField(m.fields, "description", m_room->description);
    std::vector<int> players = playersField(m.fields, "players", m_room->players);
    m_room->description = std::move(description);
    m_room->players = std::move(players);
    m_masterClient = !m_room->players.empty() && m_room->players.front() == m_localPlayerId;
}

void RoomService::applySpawned(const room::Message& m) {
    if (m_copies.count(m.are) || room::ownerOfView(m.are) == m_localPlayerId) return;
    const std::string templateName = textField(m.fields, "template");
    const Vec3 position{floatField(m.fields, "x"), floatField(m.fields, "y"), floatField(m.fields, "z")};
    const float rotation = floatField(m.fields, "rotation");
    try {
        GameObject& g = spawnCopy(templateName, m.are, m.command, position, Quat::euler(0, 0, rotation));
        // Replication alone moves it: no forces, no gravity.
        if (auto* body = g.getComponent<Rigidbody2D>()) body->setBodyType(BodyType::Kinematic);
        Copy& c = m_copies[m.are];
        c.object = Ref<GameObject>(&g);
        c.ownerId = m.command;
        c.remote = true;
        c.target = position;
    } catch (const std::exception& e) { Log::format("room: a copy of \"{}\" cannot be made: {}", templateName, e.what()); }
}

void RoomService::applyMoved(const room::Message& m) {
    auto it = m_copies.find(m.are);
    if (it == m_copies.end() || !it->second.remote || m.floats.size() < 4) return;
    // Every number lands in a transform or a parameter: none may be infinite or not a number.
    for (float f : m.floats)
        if (!std::isfinite(f)) throw BadMessage("a number of the update is not finite");
    it->second.target = {m.floats[0], m.floats[1], m.floats[2]};
    it->second.rotation = m.floats[3];
    applyState(it->second, std::span<const float>(m.floats).subspan(4));
}

void RoomService::applyRemoved(const room::Message& m) {
    auto it = m_copies.find(m.are);
    if (it == m_copies.end() || !it->second.remote) return;
    if (GameObject* g = it->second.object.get()) m_engine.destroy(*g);
    m_copies.erase(it);
}

/// Shows the owner's state on a remote copy: `state` is what follows x, y, z and rotation in its
/// update (appendState). The parameters are set so that the copy's own transitions go where the
/// owner's went; the owner's state is played when it changed since the last update, unless the
/// copy is in it already (a looping state goes on; a one-shot state entered again starts again).
void RoomService::applyState(Copy& c, std::span<const float> state) {
    GameObject* g = c.object.get();
    if (!g || state.size() < 2) return;
    Transform& t = g->transform();
    const Vec3 scale = t.localScale();
    if (scale.x != state[0] || scale.y != state[1]) t.setLocalScale({state[0], state[1], scale.z});
    Animator* a = g->getComponent<Animator>();
    if (state.size() < 4 || !a || !a->controller()) return;
    const AnimatorController& controller = *a->controller();
    std::size_t i = 4;
    for (const AnimParameter& p : controller.parameters) {
        if (p.type == AnimParamType::Trigger) continue;
        if (i >= state.size()) break;
        const float v = state[i++];
        if (p.type == AnimParamType::Int)
            a->setInteger(p.name, static_cast<int>(std::lround(std::clamp(v, -2147483520.0f, 2147483520.0f))));
        else if (p.type == AnimParamType::Float) a->setFloat(p.name, v);
        else a->setBool(p.name, v != 0);
    }
    const float index = state[2];
    if (!(index >= 0 && index < static_cast<float>(controller.states.size()))) return;
    if (index == c.animState && state[3] == c.animEntries) return;
    c.animState = index;
    c.animEntries = state[3];
    const AnimState& target = controller.states[static_cast<std::size_t>(index)];
    const bool loops = target.clip >= 0 && controller.clips[static_cast<std::size_t>(target.clip)]->loop;
    if (a->currentStateIndex() != static_cast<int>(index) || !loops) a->play(target.name);
}

void RoomService::removeRemoteCopies() {
    for (auto it = m_copies.begin(); it != m_copies.end();) {
        if (!it->second.remote) {
            ++it;
            continue;
        }
        if (GameObject* g = it->second.object.get()) m_engine.destroy(*g);
        it = m_copies.erase(it);
    }
}

void RoomService::lost() {
    ++m_connectionTurn;
    m_connection->shutdown();
    m_connection.reset();
    m_connected = false;
    m_room.reset();
    removeRemoteCopies();
}

void RoomService::network() {
    if (!m_connection) return;
    if (!applyReceived()) return;
    const float dt = Time::unscaledDeltaTime();
    followRemoteCopies(dt);
    sendOurCopies(dt);
}

bool RoomService::applyReceived() {
    std::deque<room::Message> messages;
    bool wasLost = false, wasPaused = false;
    {
        std::lock_guard lock(m_connection->mutex);
        messages.swap(m_connection->inbox);
        wasLost = m_connection->lost;
        wasPaused = std::exchange(m_connection->paused, false);
    }
    m_connection->resumeIfPaused(wasPaused);
    const std::uint64_t turn = m_connectionTurn;
    for (const room::Message& m : messages) {
        // A message with a field of the wrong kind or out of range is dropped with one line; one
        // about the session itself leaves it unknown, so the connection is closed.
        std::string fault;
        try {
            apply(m);
        } catch (const BadMessage& e) { fault = e.what(); } catch (const nlohmann::json::exception& e) {
            fault = e.what();
        }
        if (m_connectionTurn != turn) return false;  // a callback disconnected, or a redirect reconnected
        if (fault.empty()) continue;
        const bool close = sessionKind(m.kind);
        Log::format("room server: a message of kind {} {}: {}", static_cast<int>(m.kind),
                    close ? "cannot be trusted; closing the connection" : "dropped", fault);
        if (close) {
            m_fault = Fault::Lost;
            lost();
            return false;
        }
    }
    if (wasLost) {
        // Never welcomed: the connect itself failed (the browser's ends here, later).
        m_fault = m_connected ? Fault::Lost : Fault::Unreachable;
        lost();
        return false;
    }
    return true;
}

void RoomService::followRemoteCopies(float dt) {
    // Remote copies close in on where their owners say they are.
    const float fraction = std::clamp(dt * kFollowRate, 0.0f, 1.0f);
    for (auto it = m_copies.begin(); it != m_copies.end();) {
        Copy& c = it->second;
        GameObject* g = c.object.get();
        if (!g) {  // destroyed here: ours are removed for the others too
            if (!c.remote && m_room) send(room::frame(Kind::Despawn, it->first, 0));
            it = m_copies.erase(it);
            continue;
        }
        if (c.remote) {
            Transform& t = g->transform();
            const Vec3 p = t.position();
            const Vec3 d = c.target - p;
            const float apart = std::sqrt(d.x * d.x + d.y * d.y);
            // Far off it jumps; close by it lands exactly, where closing in would never end.
            if (apart > kSnapDistance || (apart < kLandDistance && std::fabs(d.z) < kLandDistance)) {
                if (p != c.target) t.setPosition(c.target);
            } else {
                t.setPosition(p + d * fraction);
            }
            t.setRotation(Quat::euler(0, 0, c.rotation));
        }
        ++it;
    }
}

void RoomService::sendOurCopies(float dt) {
    // Our copies' transforms go out sendRate times a second, when they have changed.
    m_sendClock += dt;
    if (!m_room || m_sendClock < 1.0 / m_settings.sendRate) return;
    m_sendClock = std::fmod(m_sendClock, 1.0 / m_settings.sendRate);
    std::vector<float> update;
    for (auto& [id, c] : m_copies) {
        if (c.remote) continue;
        const Transform& t = c.object->transform();
        const Vec3 p = t.position();
        update.assign({p.x, p.y, p.z, t.rotation().eulerAngles().z});
        appendState(*c.object, update);
        if (update == c.lastSent) continue;
        c.lastSent = update;
        send(room::frame(Kind::Transform, id, 0, update));
    }
}

void RoomService::onSceneUnloading() {
    // The scene's copies go with it; the room does not, so the others are told ours are gone.
    for (auto& [id, c] : m_copies)
        if (!c.remote && m_room) send(room::frame(Kind::Despawn, id, 0));
    m_copies.clear();
}

}  // namespace tumblet
