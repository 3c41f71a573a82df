#include "engine/net/room/RoomServer.h"

#include "engine/core/Log.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/room/ByteLink.h"
#include "engine/net/room/RoomDirectory.h"
#include "engine/net/room/RoomProtocol.h"
#include "engine/net/room/TcpLink.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <asio.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <optional>

namespace tumblet::room {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Frame = std::shared_ptr<const std::vector<std::uint8_t>>;

// Wraps a finished frame so that a broadcast serializes once and all recipients' links share the
// same immutable bytes.
Frame share(std::vector<std::uint8_t> bytes) { return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)); }

/// The size of the largest update relayed (a Moved message with the most numbers allowed): what a
/// copy may add to a joiner's first burst besides its spawn.
std::size_t largestMove() {
    static const std::size_t size = frame(Kind::Moved, 0, 0, std::vector<float>(kMaxTransformFloats)).size();
    return size;
}

/// A budget: a token bucket that holds one second's allowance and refills at `rate` a second, so
/// a burst within that allowance passes however it is spread over the second.
struct Bucket {
    double tokens = -1;  // below 0: not used yet (starts full)
    Clock::time_point last;
    bool take(double cost, double rate, Clock::time_point now) {
        if (tokens < 0) {
            tokens = rate;
        } else {
            tokens = std::min(rate, tokens + rate * std::chrono::duration<double>(now - last).count());
        }
        last = now;
        if (tokens < cost) return false;
        tokens -= cost;
        return true;
    }
};

/// One log line at most each second for an event that a peer can repeat at will; the lines held
/// back are counted in the next.
struct Throttle {
    Clock::time_point last{};
    std::size_t held = 0;
    template <typename Log>
    void operator()(const Log& log, const std::string& line) {
        const Clock::time_point now = Clock::now();
        if (last != Clock::time_point{} && now - last < std::chrono::seconds(1)) {
            ++held;
            return;
        }
        log(held ? fmt::format("{} ({} more like it not logged)", line, held) : line);
        last = now;
        held = 0;
    }
};

/// "ADDRESS" of a peer name "ADDRESS:PORT".
std::string addressOf(const std::string& peer) {
    const auto colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

struct Session;

/// One networked copy as the room keeps it: what a later joiner is sent.
struct View {
    std::int32_t id = 0;
    nlohmann::json spawn;  // the fields of the Spawned message
    std::vector<float> transform;
    std::size_t cost = 0;  // what it adds to a joiner's first burst, at most (its share of the room)
};

struct Room;

}  // namespace

struct RoomServer::Impl : std::enable_shared_from_this<RoomServer::Impl> {
    Impl(asio::io_context& io, Options o)
        : io(io), options(std::move(o)), acceptor(io), heartbeat(io), sweeper(io), acceptRetry(io) {}

    asio::io_context& io;
    Options options;
    tcp::acceptor acceptor;
    asio::steady_timer heartbeat;              // renews the directory's claims on our rooms
    asio::steady_timer sweeper;                // looks for connections whose bytes stopped going out
    asio::steady_timer acceptRetry;            // the next accept after a failed one
    std::shared_ptr<RoomDirectory> directory;  // none: a server of its own
    std::uint16_t boundPort = 0;
    std::int32_t nextPlayer = 1;
    std::uint64_t nextTicket = 0;  // join tickets, unique in the server's run (numbers are used again)
    std::map<std::int32_t, std::shared_ptr<Session>> sessions;
    std::map<std::string, std::shared_ptr<Room>> rooms;
    // Connections open (dropped ones no longer count), in all and by address.
    std::size_t connections = 0;
    std::map<std::string, std::size_t> byAddress;
    // Sessions dropped this turn: taken out of their rooms and the session list once the turn's
    // loops over members are done (a drop may come from inside one).
    std::deque<std::shared_ptr<Session>> dropped;
    bool dropsPosted = false;
    bool sweeping = false;
    // Accepting after a failure (descriptors run out): the next wait, and the failures since the
    // last accept that worked.
    std::chrono::milliseconds acceptBackoff{0};
    std::size_t failedAccepts = 0;
    Throttle fullLog, addressLog, numberLog;
    bool stopped = false;
    bool directoryFailing = false;  // the last renewal failed: renew often until it answers

    void log(const std::string& line) const {
        // What peers send (room and template names) is in the lines: its control characters are
        // escaped so that a line can be neither forged nor cut.
        const std::string safe = Log::escaped(line);
        if (options.log) {
            options.log(safe);
        } else {
            Log::line(safe);
        }
    }
    void accept();
    void acceptFailed(const std::error_code& ec);
    void serve(std::shared_ptr<ByteLink> link);
    std::optional<std::int32_t> takeNumber();
    void drop(Session& s, std::string_view reason);
    void finishDrops();
    void sweep();
    void handle(Session& s, std::span<const std::uint8_t> body);
    void handle(Session& s, const Message& m);
    void join(Session& s, const Message& m);
    void enter(Session& s, const std::string& roomName, int limit);
    void claimed(std::int32_t sessionId, std::uint64_t ticket, const std::string& roomName, int limit,
                 const RoomDirectory::Claim& claim);
    void refuseJoin(Session& s, const std::string& roomName, const std::string& reason);
    void beat();
    void renewed(const std::vector<std::pair<std::string, ServerAddress>>& lost, const std::string& error);
    void handOver(const std::string& roomName, const ServerAddress& holder);
    void leave(Session& s);
    void spawn(Session& s, const Message& m);
    void move(Session& s, std::int32_t viewId, const FloatsInPlace& floats, std::span<const std::uint8_t> frameBytes);
    void despawn(Session& s, const Message& m);
    void refuse(Session& s, Kind kind, std::string_view reason);
    void toOthers(const Room& room, const Session& except, const Frame& frame);
    void toOthers(const Room& room, const Session& except, std::span<const std::uint8_t> frame);
    // The Moved frame being relayed (its storage kept from update to update).
    std::vector<std::uint8_t> relayed;
    void roomChanged(const Room& room);
};

namespace {

struct Session final : std::enable_shared_from_this<Session>, ByteLink::Receiver {
    Session(std::shared_ptr<RoomServer::Impl> server, std::shared_ptr<ByteLink> link, std::int32_t id)
        : server(std::move(server)),
          link(std::move(link)),
          id(id),
          name(fmt::format("{} player {}", this->link->peerName(), id)),
          address(addressOf(this->link->peerName())) {}
    ~Session() override { link->close(); }

    std::shared_ptr<RoomServer::Impl> server;
    std::shared_ptr<ByteLink> link;
    std::int32_t id;
    std::string name;
    std::string address;
    bool open = true;  // false once dropped: nothing more is sent or handled
    std::shared_ptr<Room> room;
    std::map<std::int32_t, View> views;  // this player's copies in its room
    std::size_t stateBytes = 0;          // what those copies add to a joiner's first burst
    std::uint64_t joinTicket = 0;        // the latest join sent to the directory
    net::ByteList cache;
    std::size_t pendingBytes = 0;
    Clock::time_point lastSent = Clock::now();  // when bytes last went out (or began to wait)
    Bucket messages, bytesIn;

    void linkEnded(std::string_view reason) override { server->drop(*this, reason); }
    void linkSent(std::size_t n) override {
        pendingBytes -= std::min(n, pendingBytes);
        lastSent = Clock::now();
    }

    // Cuts and handles every complete frame; the first fault drops the connection.
    void linkReceived(std::span<const std::uint8_t> bytes) override {
        if (!open) return;
        auto keep = shared_from_this();
        const RoomServer::Options& o = server->options;
        const Clock::time_point now = Clock::now();
        // Each read costs at least minBytesPerRead: a trickle of tiny reads is a flood too.
        if (!bytesIn.take(static_cast<double>(std::max(bytes.size(), o.minBytesPerRead)), static_cast<double>(o.bytesPerSecond),
                          now)) {
            server->drop(*this, fmt::format("flood: more than {} bytes in a second", o.bytesPerSecond));
            return;
        }
        // The frames whole in this read are handled where they lie; only the frame that the read
        // cut short waits in the cache for the rest.
        std::span<const std::uint8_t> data = bytes;
        if (!cache.empty()) {
            cache.append(bytes);
            data = std::span<const std::uint8_t>(cache.data(), cache.size());
        }
        std::size_t used = 0;
        try {
            while (data.size() - used >= 4) {
                std::int32_t length = 0;
                std::memcpy(&length, data.data() + used, 4);
                if (length < 9 || length > kMaxBody) throw ProtocolError(fmt::format("a frame length of {}", length));
                if (data.size() - used - 4 < static_cast<std::size_t>(length)) break;
                const std::span<const std::uint8_t> frame = data.subspan(used, 4 + static_cast<std::size_t>(length));
                used += frame.size();
                if (!messages.take(1, o.messagesPerSecond, now))
                    throw std::length_error(fmt::format("flood: more than {} messages in a second", o.messagesPerSecond));
                if (!sentByClient(frame[4])) throw ProtocolError(fmt::format("an unknown message kind {}", frame[4]));
                server->handle(*this, frame);
                if (!open) return;
            }
        } catch (const std::length_error& e) {
            server->drop(*this, e.what());
            return;
        } catch (const std::exception& e) {
            server->drop(*this, fmt::format("malformed input: {}", e.what()));
            return;
        }
        if (cache.empty()) {
            cache.append(data.subspan(used));
        } else {
            cache.dropFront(used);
        }
    }

    void send(const Frame& frame) {
        if (!open) return;
        if (pendingBytes == 0) lastSent = Clock::now();  // the wait for these bytes starts now
        pendingBytes += frame->size();
        if (pendingBytes > server->options.maxPendingBytes) {
            server->drop(*this, "too slow: its messages piled up");
            return;
        }
        link->send(frame);
    }
    /// The same for bytes that live only during the call (the frame being relayed): the link
    /// keeps a copy.
    void send(std::span<const std::uint8_t> bytes) {
        if (!open) return;
        if (pendingBytes == 0) lastSent = Clock::now();
        pendingBytes += bytes.size();
        if (pendingBytes > server->options.maxPendingBytes) {
            server->drop(*this, "too slow: its messages piled up");
            return;
        }
        link->sendCopy(bytes);
    }

    void close() {
        open = false;
        link->close();
    }
};

struct Room {
    std::string name;
    int maxPlayers = 0;
    // In order of joining. A dropped member stays until the end of the turn (closed, sent nothing).
    std::vector<std::shared_ptr<Session>> members;
    std::size_t present() const {
        return static_cast<std::size_t>(std::count_if(members.begin(), members.end(), [](const auto& m) { return m->open; }));
    }
    nlohmann::json players() const {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& member : members)
            if (member->open) out.push_back(member->id);
        return out;
    }
    std::string description() const { return fmt::format("{} {}/{}", name, present(), maxPlayers); }
};

bool accessError(const std::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == std::errc::too_many_files_open_in_system ||
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

}  // namespace

void RoomServer::Impl::accept() {
    acceptor.async_accept([self = shared_from_this()](std::error_code ec, tcp::socket socket) {
        if (self->stopped || ec == asio::error::operation_aborted) return;
        if (ec) {
            self->acceptFailed(ec);
            return;
        }
        if (self->failedAccepts > 0) {
            self->log(fmt::format("accepting again, after {} failed accepts", self->failedAccepts));
            self->failedAccepts = 0;
            self->acceptBackoff = std::chrono::milliseconds(0);
        }
        self->serve(std::make_shared<TcpLink>(std::move(socket)));
        self->accept();
    });
}

void RoomServer::Impl::acceptFailed(const std::error_code& ec) {
    // Descriptors run out (or a connection was reset before it was taken): the listener stays
    // ready, so accepting again at once would spin. Wait, longer each time up to a second, and
    // say it once for the whole episode; the connections waiting are taken once it works again.
    if (failedAccepts++ == 0)
        log(fmt::format("accept failed: {}{}", ec.message(),
                        accessError(ec) ? " (trying again, less often, until descriptors free)" : " (trying again)"));
    acceptBackoff = std::clamp(acceptBackoff * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
    acceptRetry.expires_after(acceptBackoff);
    acceptRetry.async_wait([weak = weak_from_this()](std::error_code e) {
        auto self = weak.lock();
        if (!e && self && !self->stopped) self->accept();
    });
}

std::optional<std::int32_t> RoomServer::Impl::takeNumber() {
    // Fresh numbers first, then (past the largest) those of players gone, oldest first: numbers
    // stay small enough for 32-bit view ids however many connections come and go.
    const std::int32_t top = std::max<std::int32_t>(1, std::min(options.maxPlayerNumber, RoomServer::kMaxPlayerNumber));
    for (std::size_t tries = 0; tries <= sessions.size(); ++tries) {
        const std::int32_t n = nextPlayer;
        nextPlayer = nextPlayer >= top ? 1 : nextPlayer + 1;
        if (!sessions.count(n)) return n;
    }
    return std::nullopt;
}

void RoomServer::Impl::serve(std::shared_ptr<ByteLink> link) {
    const std::string peer = link->peerName();
    const std::string address = addressOf(peer);
    auto turnAway = [&](Throttle& throttle, const std::string& why) {
        throttle([this](const std::string& l) { log(l); }, fmt::format("{} turned away: {}", peer, why));
        link->close();
    };
    if (options.maxConnections && connections >= options.maxConnections)
        return turnAway(fullLog, fmt::format("{} connections, the most served at once", connections));
    if (options.maxConnectionsPerAddress && byAddress[address] >= options.maxConnectionsPerAddress)
        return turnAway(addressLog,
                        fmt::format("{} connections from {}, the most served from one address", byAddress[address], address));
    const std::optional<std::int32_t> id = takeNumber();
    if (!id) return turnAway(numberLog, "no player number free");
    auto session = std::make_shared<Session>(shared_from_this(), std::move(link), *id);
    sessions[*id] = session;
    ++connections;
    ++byAddress[address];
    const bool tcp = session->link->carrier() == "TCP";
    log(fmt::format("{} connected{}", session->name, tcp ? "" : fmt::format(" over {}", session->link->carrier())));
    session->link->start(*session);
    session->send(share(frame(Kind::Welcome, *id, 0)));
}

void RoomServer::Impl::drop(Session& s, std::string_view reason) {
    if (!s.open) return;
    log(fmt::format("{} dropped ({})", s.name, reason));
    s.close();
    --connections;
    if (auto it = byAddress.find(s.address); it != byAddress.end() && --it->second == 0) byAddress.erase(it);
    // Out of its room and the session list later in this turn: the drop may come from a loop over
    // the room's members (a relay that found it too slow) or over the sessions.
    dropped.push_back(s.shared_from_this());
    if (!dropsPosted) {
        dropsPosted = true;
        asio::post(io, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->finishDrops();
        });
    }
}

void RoomServer::Impl::finishDrops() {
    dropsPosted = false;
    while (!dropped.empty()) {
        std::shared_ptr<Session> s = std::move(dropped.front());
        dropped.pop_front();
        if (stopped) continue;
        leave(*s);  // may drop others (too slow for the Removed): they join the queue
        if (auto it = sessions.find(s->id); it != sessions.end() && it->second == s) sessions.erase(it);
    }
}

void RoomServer::Impl::sweep() {
    if (stopped) {
        sweeping = false;
        return;
    }
    sweeping = true;
    const auto timeout = options.sendStallTimeout;
    sweeper.expires_after(std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(timeout / 4),
                                     std::chrono::milliseconds(10), std::chrono::milliseconds(1000)));
    sweeper.async_wait([weak = weak_from_this(), timeout](std::error_code ec) {
        auto self = weak.lock();
        if (!self) return;
        if (ec) {
            self->sweeping = false;
            return;
        }
        const Clock::time_point now = Clock::now();
        for (const auto& [id, s] : self->sessions)  // drop() leaves the list as it is until later
            if (s->open && s->pendingBytes > 0 && now - s->lastSent > timeout)
                self->drop(*s, fmt::format("not reading: nothing went out to it for {} ms", timeout.count()));
        self->sweep();
    });
}

// Answers a request that is understood but not granted, and the connection stays. Throwing from a
// handler instead ends the connection, through the catch in linkReceived().
void RoomServer::Impl::refuse(Session& s, Kind kind, std::string_view reason) {
    log(fmt::format("{} refused: {}", s.name, reason));
    s.send(share(frame(Kind::Refused, static_cast<std::int32_t>(kind), 0, nlohmann::json{{"reason", reason}})));
}

void RoomServer::Impl::toOthers(const Room& room, const Session& except, const Frame& f) {
    for (const auto& member : room.members)
        if (member.get() != &except) member->send(f);
}

void RoomServer::Impl::toOthers(const Room& room, const Session& except, std::span<const std::uint8_t> f) {
    for (const auto& member : room.members)
        if (member.get() != &except) member->send(f);
}

void RoomServer::Impl::roomChanged(const Room& room) {
    const Frame f =
        share(frame(Kind::RoomChanged, 0, 0, nlohmann::json{{"description", room.description()}, {"players", room.players()}}));
    for (const auto& member : room.members) member->send(f);
}

void RoomServer::Impl::handle(Session& s, std::span<const std::uint8_t> frameBytes) {
    const std::span<const std::uint8_t> body = frameBytes.subspan(4);
    // An update in the encoder's own layout (every client's) is checked and relayed where it
    // lies, without decoding it: the bulk of the traffic. Any other payload is decoded.
    if (static_cast<Kind>(body[0]) == Kind::Transform) {
        if (const std::optional<FloatsInPlace> floats = floatsInPlace(body)) {
            std::int32_t viewId = 0;
            std::memcpy(&viewId, body.data() + 1, 4);
            move(s, viewId, *floats, frameBytes);
            return;
        }
    }
    handle(s, parse(body));
}

void RoomServer::Impl::handle(Session& s, const Message& m) {
    switch (m.kind) {
    case Kind::JoinOrCreate: join(s, m); break;
    case Kind::Spawn: spawn(s, m); break;
    case Kind::Transform: {
        // A payload not in the encoder's layout (or no float array at all): its decoded numbers,
        // checked and relayed alike, re-encoded.
        const std::vector<std::uint8_t> bytes = frame(Kind::Transform, m.are, 0, m.floats);
        move(s, m.are, FloatsInPlace{reinterpret_cast<const std::uint8_t*>(m.floats.data()), m.floats.size()}, bytes);
        break;
    }
    case Kind::Despawn: despawn(s, m); break;
    case Kind::Leave:
        if (s.room) {
            log(fmt::format("{} left room \"{}\"", s.name, s.room->name));
            leave(s);
        }
        break;
    default: throw ProtocolError(fmt::format("an unknown message kind {}", static_cast<int>(m.kind)));
    }
}

void RoomServer::Impl::refuseJoin(Session& s, const std::string& roomName, const std::string& reason) {
    log(fmt::format("{} refused room \"{}\": {}", s.name, roomName.substr(0, kMaxRoomName), reason));
    s.send(share(frame(Kind::JoinRefused, 0, 0, nlohmann::json{{"room", roomName.substr(0, kMaxRoomName)}, {"reason", reason}})));
}

void RoomServer::Impl::join(Session& s, const Message& m) {
    const auto name = m.fields.find("room");
    const auto max = m.fields.find("maxPlayers");
    if (name == m.fields.end() || !name->is_string() || max == m.fields.end() || !max->is_number_integer())
        throw ProtocolError("a join without a room name and a player limit");
    const std::string roomName = name->get<std::string>();
    const std::int64_t limit = max->get<std::int64_t>();
    if (roomName.empty() || roomName.size() > kMaxRoomName) {
        refuseJoin(s, roomName, fmt::format("a room name must have 1 to {} bytes", kMaxRoomName));
        return;
    }
    if (limit < 1 || limit > options.maxPlayersCap) {
        refuseJoin(s, roomName, fmt::format("a player limit must be 1 to {}", options.maxPlayersCap));
        return;
    }
    if (s.room && s.room->name == roomName) {
        refuseJoin(s, roomName, "already in it");
        return;
    }
    s.joinTicket = ++nextTicket;  // an answer of the directory to an earlier join no longer counts
    if (!directory || rooms.count(roomName)) {
        enter(s, roomName, static_cast<int>(limit));
        return;
    }
    // A room this server does not hold: ask the directory whether another server does. The answer
    // comes back on this thread; the client waits for it (its other messages are served meanwhile).
    std::weak_ptr<Impl> weak = weak_from_this();
    directory->claim(roomName, [weak, &io = io, id = s.id, ticket = s.joinTicket, roomName,
                                limit = static_cast<int>(limit)](RoomDirectory::Claim claim) {
        asio::post(io, [weak, id, ticket, roomName, limit, claim = std::move(claim)] {
            if (auto self = weak.lock(); self && !self->stopped) self->claimed(id, ticket, roomName, limit, claim);
        });
    });
}

void RoomServer::Impl::claimed(std::int32_t sessionId, std::uint64_t ticket, const std::string& roomName, int limit,
                               const RoomDirectory::Claim& claim) {
    const auto it = sessions.find(sessionId);
    if (it == sessions.end() || !it->second->open || it->second->joinTicket != ticket) return;  // gone, or asked again since
    Session& s = *it->second;
    if (!claim.error.empty()) {
        log(fmt::format("room directory: {}", claim.error));
        refuseJoin(s, roomName, "the room directory cannot be reached");
        return;
    }
    if (claim.ours) {
        enter(s, roomName, limit);
        return;
    }
    const ServerAddress& holder = *claim.holder;
    log(fmt::format("{} sent to {}:{} for room \"{}\"", s.name, holder.host, holder.port, roomName));
    s.send(share(
        frame(Kind::Redirect, 0, 0,
              nlohmann::json{{"room", roomName}, {"host", holder.host}, {"port", holder.port}, {"wsPort", holder.wsPort}})));
}

void RoomServer::Impl::enter(Session& s, const std::string& roomName, int limit) {
    std::shared_ptr<Room>& slot = rooms[roomName];
    if (slot && static_cast<int>(slot->present()) >= slot->maxPlayers) {
        refuseJoin(s, roomName, fmt::format("full ({}/{})", slot->present(), slot->maxPlayers));
        return;
    }
    std::shared_ptr<Room> room = slot;
    if (!room) {
        room = slot = std::make_shared<Room>();
        room->name = roomName;
        room->maxPlayers = limit;
    }
    if (s.room) leave(s);
    room->members.push_back(s.shared_from_this());
    s.room = room;
    log(fmt::format("{} joined room \"{}\" ({}/{})", s.name, room->name, room->present(), room->maxPlayers));
    s.send(share(frame(Kind::Joined, s.id, 0,
                       nlohmann::json{{"room", room->name},
                                      {"description", room->description()},
                                      {"maxPlayers", room->maxPlayers},
                                      {"players", room->players()}})));
    // The copies already in the room, where they are now. (Each member's share of the room's state
    // bounds this burst: see spawn().)
    for (const auto& member : room->members) {
        if (member.get() == &s || !member->open) continue;
        for (const auto& [id, view] : member->views) {
            s.send(share(frame(Kind::Spawned, id, member->id, view.spawn)));
            if (!view.transform.empty()) s.send(share(frame(Kind::Moved, id, member->id, view.transform)));
        }
    }
    roomChanged(*room);
}

void RoomServer::Impl::beat() {
    if (!directory || stopped) return;
    // Renewed a few times within the time to live, so that one late beat loses nothing; while the
    // directory fails, every quarter second, so that the rooms are claimed again as soon as it
    // answers (a Redis that restarted empty has forgotten them).
    const std::chrono::milliseconds period = directory->timeToLive() / 3;
    heartbeat.expires_after(directoryFailing ? std::min(period, std::chrono::milliseconds(250)) : period);
    heartbeat.async_wait([weak = weak_from_this()](std::error_code ec) {
        auto self = weak.lock();
        if (ec || !self || self->stopped) return;
        std::vector<std::string> names;
        for (const auto& [name, room] : self->rooms) names.push_back(name);
        if (!names.empty()) {
            self->directory->renew(std::move(names), [weak, &io = self->io](auto lost, std::string error) {
                asio::post(io, [weak, lost = std::move(lost), error = std::move(error)] {
                    auto impl = weak.lock();
                    if (impl && !impl->stopped) impl->renewed(lost, error);
                });
            });
        }
        self->beat();
    });
}

void RoomServer::Impl::renewed(const std::vector<std::pair<std::string, ServerAddress>>& lost, const std::string& error) {
    const bool failing = !error.empty();
    if (failing && !directoryFailing) log(fmt::format("room directory: {}; renewing every 0.25 s until it answers", error));
    if (!failing && directoryFailing) log("room directory: answering again; this server's rooms are claimed again");
    if (failing != directoryFailing) {
        directoryFailing = failing;
        heartbeat.cancel();  // the next beat at the new pace
        beat();
    }
    for (const auto& [name, holder] : lost) handOver(name, holder);
}

void RoomServer::Impl::handOver(const std::string& roomName, const ServerAddress& holder) {
    // Another server claimed the room while the directory had lost our claim (Redis restarted
    // empty, or stalled past the time to live): its room is the one joiners find, so ours goes
    // and its players are sent there. Players beyond its limit are refused there as from a full
    // room.
    const auto it = rooms.find(roomName);
    if (it == rooms.end()) return;
    const std::shared_ptr<Room> room = it->second;
    rooms.erase(it);  // the directory's entry is the holder's: nothing of ours to give up
    log(fmt::format("room \"{}\" is held by {}:{} now; its {} players here are sent there", roomName, holder.host, holder.port,
                    room->members.size()));
    const Frame redirect =
        share(frame(Kind::Redirect, 0, 0,
                    nlohmann::json{{"room", roomName}, {"host", holder.host}, {"port", holder.port}, {"wsPort", holder.wsPort}}));
    // Each leaves the room here, its copies with it (it spawns them again in the holder's room).
    // The list is taken first: a send may drop its member, which must not change it meanwhile.
    const std::vector<std::shared_ptr<Session>> members = std::move(room->members);
    room->members.clear();
    for (const auto& member : members) {
        member->room.reset();
        member->views.clear();
        member->send(redirect);
    }
}

void RoomServer::Impl::leave(Session& s) {
    if (!s.room) return;
    std::shared_ptr<Room> room = std::move(s.room);
    s.room.reset();
    std::erase_if(room->members, [&](const auto& member) { return member.get() == &s; });
    for (const auto& [id, view] : s.views) toOthers(*room, s, share(frame(Kind::Removed, id, s.id)));
    s.views.clear();
    s.stateBytes = 0;
    if (room->members.empty()) {
        rooms.erase(room->name);
        if (directory) directory->release(room->name);
    } else {
        roomChanged(*room);
    }
}

void RoomServer::Impl::spawn(Session& s, const Message& m) {
    if (!s.room) {
        refuse(s, Kind::Spawn, "a spawn outside any room");
        return;
    }
    const std::int32_t viewId = m.are;
    const auto tmpl = m.fields.find("template");
    if (tmpl == m.fields.end() || !tmpl->is_string()) throw ProtocolError("a spawn without a template name");
    const std::string templateName = tmpl->get<std::string>();
    if (ownerOfView(viewId) != s.id || viewId % kViewsPerPlayer == 0) {
        refuse(s, Kind::Spawn, fmt::format("view id {} is not one of player {}'s", viewId, s.id));
        return;
    }
    if (s.views.count(viewId)) {
        refuse(s, Kind::Spawn, fmt::format("view id {} is in use", viewId));
        return;
    }
    if (std::find(options.allowedTemplates.begin(), options.allowedTemplates.end(), templateName) ==
        options.allowedTemplates.end()) {
        refuse(s, Kind::Spawn, fmt::format("template \"{}\" is not allowed", templateName.substr(0, 64)));
        return;
    }
    // Each number is checked in the type it ends in: the client makes floats of the position and
    // a 32-bit int of the group, so a double beyond float range (1e39 is finite, but infinity as a
    // float) drops the sender like any other bad input.
    nlohmann::json fields{{"template", templateName}};
    for (const char* key : {"x", "y", "z", "rotation"}) {
        const auto v = m.fields.find(key);
        const double d = v != m.fields.end() && v->is_number() ? v->get<double>() : 0.0;
        if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
            throw ProtocolError(fmt::format("a spawn with {} = {} outside float range", key, d));
        fields[key] = d;
    }
    std::int64_t groupValue = 0;
    if (const auto group = m.fields.find("group"); group != m.fields.end() && group->is_number_integer()) {
        const bool fits =
            group->is_number_unsigned()
                ? group->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                : group->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                      group->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) throw ProtocolError(fmt::format("a spawn with a group {} outside 32 bits", group->dump()));
        groupValue = group->get<std::int64_t>();
    }
    fields["group"] = groupValue;
    const auto data = m.fields.find("data");
    if (data != m.fields.end() && !data->is_null()) {
        if (data->dump().size() > kMaxExtraData) {
            refuse(s, Kind::Spawn, fmt::format("extra data longer than {} bytes", kMaxExtraData));
            return;
        }
        fields["data"] = *data;
    }
    Frame spawned = share(frame(Kind::Spawned, viewId, s.id, fields));
    // What the room keeps for later joiners is bounded, each member holding an equal share, so
    // that one member's copies cannot push a joiner's first burst past what a joiner may have
    // waiting (it would be dropped as too slow before it got in).
    const std::size_t cost = spawned->size() + largestMove();
    const std::size_t allowed = options.maxRoomStateBytes / static_cast<std::size_t>(std::max(1, s.room->maxPlayers));
    if (s.stateBytes + cost > allowed) {
        refuse(s, Kind::Spawn, fmt::format("no room for more copies: a player's copies may take {} bytes here", allowed));
        return;
    }
    s.stateBytes += cost;
    View& view = s.views[viewId];
    view.id = viewId;
    view.spawn = std::move(fields);
    view.cost = cost;
    toOthers(*s.room, s, spawned);
}

void RoomServer::Impl::move(Session& s, std::int32_t viewId, const FloatsInPlace& floats,
                            std::span<const std::uint8_t> frameBytes) {
    const auto it = s.views.find(viewId);
    if (it == s.views.end()) {
        refuse(s, Kind::Transform, fmt::format("an update of view {}, not a copy of player {}'s", viewId, s.id));
        return;
    }
    // x, y, z, rotation, then the copy's own state, which the server relays as it is.
    if (floats.count < 4 || floats.count > kMaxTransformFloats)
        throw ProtocolError(fmt::format("a transform of {} numbers, not 4 to {}", floats.count, kMaxTransformFloats));
    if (!floats.allFinite()) throw ProtocolError("a transform with a number that is not finite");
    std::vector<float>& kept = it->second.transform;
    kept.resize(floats.count);
    std::memcpy(kept.data(), floats.bytes, 4 * floats.count);
    // The update as it came, as the server's Moved with the sender's number: the numbers are
    // passed on byte for byte.
    relayed.assign(frameBytes.begin(), frameBytes.end());
    relayed[4] = static_cast<std::uint8_t>(Kind::Moved);
    std::memcpy(relayed.data() + 4 + 5, &s.id, 4);
    toOthers(*s.room, s, std::span<const std::uint8_t>(relayed));
}

void RoomServer::Impl::despawn(Session& s, const Message& m) {
    const auto it = s.views.find(m.are);
    if (it == s.views.end()) {
        refuse(s, Kind::Despawn, fmt::format("a removal of view {}, not a copy of player {}'s", m.are, s.id));
        return;
    }
    s.stateBytes -= std::min(s.stateBytes, it->second.cost);
    s.views.erase(it);
    toOthers(*s.room, s, share(frame(Kind::Removed, m.are, s.id)));
}

RoomServer::RoomServer(asio::io_context& io, Options options) : m(std::make_shared<Impl>(io, std::move(options))) {}

RoomServer::~RoomServer() { stop(); }

std::error_code RoomServer::listen() {
    std::error_code ec;
    const asio::ip::address address = asio::ip::make_address(m->options.host, ec);
    if (ec) return ec;
    const tcp::endpoint endpoint(address, m->options.port);
    m->acceptor.open(endpoint.protocol(), ec);
    // A restart within a minute finds the port's last connections in TIME_WAIT (the server closed
    // them first): reusing the address lets it listen again at once.
    if (!ec) m->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) m->acceptor.bind(endpoint, ec);
    if (!ec) m->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        std::error_code ignored;
        m->acceptor.close(ignored);
        return ec;
    }
    m->boundPort = m->acceptor.local_endpoint(ec).port();
    m->stopped = false;
    m->log(fmt::format("listening on {}:{}", m->options.host, m->boundPort));
    m->accept();
    m->beat();
    if (!m->sweeping) m->sweep();
    return {};
}

void RoomServer::useDirectory(std::shared_ptr<RoomDirectory> directory) {
    m->directory = std::move(directory);
    // Ends the waiting beat of the former directory, which matters when the new one is null and
    // beat() arms nothing.
    m->heartbeat.cancel();
    if (!m->stopped) m->beat();
}

void RoomServer::adopt(std::shared_ptr<ByteLink> link) {
    if (m->stopped) {
        link->close();
        return;
    }
    if (!m->sweeping) m->sweep();
    m->serve(std::move(link));
}

std::uint16_t RoomServer::port() const { return m->boundPort; }

void RoomServer::stop() {
    if (m->stopped) return;
    m->stopped = true;
    std::error_code ignored;
    m->acceptor.close(ignored);
    m->heartbeat.cancel();
    m->sweeper.cancel();
    m->acceptRetry.cancel();
    // Closing every connection breaks the server-session cycle; pending handlers see `open` false.
    auto sessions = std::move(m->sessions);
    m->sessions.clear();
    for (auto& [id, s] : sessions) {
        s->room.reset();
        s->close();
    }
    m->dropped.clear();
    m->connections = 0;
    m->byAddress.clear();
    // Our rooms are gone: the directory lets other servers make them at once.
    if (m->directory) {
        for (const auto& [name, room] : m->rooms) m->directory->release(name);
        m->directory->shutdown();
    }
    m->rooms.clear();
}

std::size_t RoomServer::playerCount() const { return m->sessions.size(); }
std::size_t RoomServer::roomCount() const { return m->rooms.size(); }

}  // namespace tumblet::room
