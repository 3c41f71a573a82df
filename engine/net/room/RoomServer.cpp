#include "engine/net/room/RoomServer.h"

#include "engine/net/room/ByteLink.h"
#include "engine/net/room/RoomDirectory.h"
#include "engine/net/room/RoomProtocol.h"
#include "engine/net/room/TcpLink.h"
#include "engine/net/codec/FrameCodec.h"

#include <asio.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace tumblet::room {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Frame = std::shared_ptr<const std::vector<std::uint8_t>>;

Frame share(std::vector<std::uint8_t> bytes) { return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)); }

struct Session;

/// One networked copy as the room keeps it: what a later joiner is sent.
struct View {
    std::int32_t id = 0;
    nlohmann::json spawn;  // the fields of the Spawned message
    std::vector<float> transform;
};

struct Room {
    std::string name;
    int maxPlayers = 0;
    std::vector<std::shared_ptr<Session>> members;  // in order of joining
    std::string description() const { return fmt::format("{} {}/{}", name, members.size(), maxPlayers); }
};

} // namespace

struct RoomServer::Impl : std::enable_shared_from_this<RoomServer::Impl> {
    Impl(asio::io_context& io, Options o) : io(io), options(std::move(o)), acceptor(io), heartbeat(io) {}

    asio::io_context& io;
    Options options;
    tcp::acceptor acceptor;
    asio::steady_timer heartbeat;  // renews the directory's claims on our rooms
    std::shared_ptr<RoomDirectory> directory;  // none: a server of its own
    std::uint16_t boundPort = 0;
    std::int32_t nextPlayer = 1;
    std::map<std::int32_t, std::shared_ptr<Session>> sessions;
    std::map<std::string, std::shared_ptr<Room>> rooms;
    bool stopped = false;
    bool directoryFailing = false;  // the last renewal failed: renew often until it answers

    void log(const std::string& line) const {
        if (options.log) {
            options.log(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        }
    }
    void accept();
    void serve(std::shared_ptr<ByteLink> link);
    void drop(Session& s, std::string_view reason);
    void handle(Session& s, const Message& m);
    void join(Session& s, const Message& m);
    void enter(Session& s, const std::string& roomName, int limit);
    void claimed(std::int32_t sessionId, std::uint64_t ticket, const std::string& roomName, int limit, const RoomDirectory::Claim& claim);
    void refuseJoin(Session& s, const std::string& roomName, const std::string& reason);
    void beat();
    void renewed(const std::vector<std::pair<std::string, ServerAddress>>& lost, const std::string& error);
    void handOver(const std::string& roomName, const ServerAddress& holder);
    void leave(Session& s);
    void spawn(Session& s, const Message& m);
    void move(Session& s, const Message& m);
    void despawn(Session& s, const Message& m);
    void refuse(Session& s, Kind kind, std::string_view reason);
    void toOthers(const Room& room, const Session& except, const Frame& frame);
    void roomChanged(const Room& room);
};

namespace {

struct Session final : std::enable_shared_from_this<Session>, ByteLink::Receiver {
    Session(std::shared_ptr<RoomServer::Impl> server, std::shared_ptr<ByteLink> link, std::int32_t id)
        : server(std::move(server)), link(std::move(link)), id(id), name(fmt::format("{} player {}", this->link->peerName(), id)) {}
    ~Session() override { link->close(); }

    std::shared_ptr<RoomServer::Impl> server;
    std::shared_ptr<ByteLink> link;
    std::int32_t id;
    std::string name;
    bool open = true;
    std::shared_ptr<Room> room;
    std::map<std::int32_t, View> views;  // this player's copies in its room
    std::uint64_t joinTicket = 0;        // the latest join sent to the directory
    net::ByteList cache;
    std::size_t pendingBytes = 0;
    Clock::time_point windowStart = Clock::now();
    int windowMessages = 0;
    std::size_t windowBytes = 0;

    void linkEnded(std::string_view reason) override { server->drop(*this, reason); }
    void linkSent(std::size_t n) override { pendingBytes -= std::min(n, pendingBytes); }

    // Cuts and handles every complete frame; the first fault drops the connection.
    void linkReceived(std::span<const std::uint8_t> bytes) override {
        auto keep = shared_from_this();
        const Clock::time_point now = Clock::now();
        if (now - windowStart >= std::chrono::seconds(1)) {
            windowStart = now;
            windowMessages = 0;
            windowBytes = 0;
        }
        windowBytes += bytes.size();
        if (windowBytes > server->options.bytesPerSecond) {
            server->drop(*this, fmt::format("flood: more than {} bytes in a second", server->options.bytesPerSecond));
            return;
        }
        cache.append(bytes);
        try {
            while (cache.size() >= 4) {
                std::int32_t length = 0;
                std::memcpy(&length, cache.data(), 4);
                if (length < 9 || length > kMaxBody) throw ProtocolError(fmt::format("a frame length of {}", length));
                std::optional<std::vector<std::uint8_t>> body = net::decodeFrame(cache);
                if (!body) break;
                if (++windowMessages > server->options.messagesPerSecond)
                    throw std::length_error(fmt::format("flood: more than {} messages in a second", server->options.messagesPerSecond));
                if (!sentByClient((*body)[0])) throw ProtocolError(fmt::format("an unknown message kind {}", (*body)[0]));
                server->handle(*this, parse(*body));
                if (!open) return;
            }
        } catch (const std::length_error& e) {
            server->drop(*this, e.what());
        } catch (const std::exception& e) {
            server->drop(*this, fmt::format("malformed input: {}", e.what()));
        }
    }

    void send(const Frame& frame) {
        if (!open) return;
        pendingBytes += frame->size();
        if (pendingBytes > server->options.maxPendingBytes) {
            server->drop(*this, "too slow: its messages piled up");
            return;
        }
        link->send(frame);
    }

    void close() {
        open = false;
        link->close();
    }
};

} // namespace

void RoomServer::Impl::accept() {
    acceptor.async_accept([self = shared_from_this()](std::error_code ec, tcp::socket socket) {
        if (self->stopped) return;
        if (ec) {
            // A failed accept (a connection reset before it was taken, descriptors run out) ends
            // only that connection.
            if (ec != asio::error::operation_aborted) self->log(fmt::format("accept failed: {}", ec.message()));
            if (ec != asio::error::operation_aborted) self->accept();
            return;
        }
        self->serve(std::make_shared<TcpLink>(std::move(socket)));
        self->accept();
    });
}

void RoomServer::Impl::serve(std::shared_ptr<ByteLink> link) {
    const std::int32_t id = nextPlayer++;
    auto session = std::make_shared<Session>(shared_from_this(), std::move(link), id);
    sessions[id] = session;
    const bool tcp = session->link->carrier() == "TCP";
    log(fmt::format("{} connected{}", session->name, tcp ? "" : fmt::format(" over {}", session->link->carrier())));
    session->link->start(*session);
    session->send(share(frame(Kind::Welcome, id, 0)));
}

void RoomServer::Impl::drop(Session& s, std::string_view reason) {
    if (!s.open) return;
    log(fmt::format("{} dropped ({})", s.name, reason));
    auto keep = s.shared_from_this();
    leave(s);
    s.close();
    sessions.erase(s.id);
}

void RoomServer::Impl::refuse(Session& s, Kind kind, std::string_view reason) {
    log(fmt::format("{} refused: {}", s.name, reason));
    s.send(share(frame(Kind::Refused, static_cast<std::int32_t>(kind), 0, nlohmann::json{{"reason", reason}})));
}

void RoomServer::Impl::toOthers(const Room& room, const Session& except, const Frame& f) {
    for (const auto& member : room.members)
        if (member.get() != &except) member->send(f);
}

void RoomServer::Impl::roomChanged(const Room& room) {
    nlohmann::json players = nlohmann::json::array();
    for (const auto& member : room.members) players.push_back(member->id);
    const Frame f = share(frame(Kind::RoomChanged, 0, 0, nlohmann::json{{"description", room.description()}, {"players", players}}));
    for (const auto& member : room.members) member->send(f);
}

void RoomServer::Impl::handle(Session& s, const Message& m) {
    switch (m.kind) {
    case Kind::JoinOrCreate: join(s, m); break;
    case Kind::Spawn: spawn(s, m); break;
    case Kind::Transform: move(s, m); break;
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
    ++s.joinTicket;  // an answer of the directory to an earlier join no longer counts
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
    if (it == sessions.end() || it->second->joinTicket != ticket) return;  // gone, or asked again since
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
    s.send(share(frame(Kind::Redirect, 0, 0,
                       nlohmann::json{{"room", roomName}, {"host", holder.host}, {"port", holder.port}, {"wsPort", holder.wsPort}})));
}

void RoomServer::Impl::enter(Session& s, const std::string& roomName, int limit) {
    std::shared_ptr<Room>& slot = rooms[roomName];
    if (slot && static_cast<int>(slot->members.size()) >= slot->maxPlayers) {
        refuseJoin(s, roomName, fmt::format("full ({}/{})", slot->members.size(), slot->maxPlayers));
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
    log(fmt::format("{} joined room \"{}\" ({}/{})", s.name, room->name, room->members.size(), room->maxPlayers));
    nlohmann::json players = nlohmann::json::array();
    for (const auto& member : room->members) players.push_back(member->id);
    s.send(share(frame(Kind::Joined, s.id, 0,
                       nlohmann::json{{"room", room->name}, {"description", room->description()}, {"maxPlayers", room->maxPlayers}, {"players", players}})));
    // The copies already in the room, where they are now.
    for (const auto& member : room->members) {
        if (member.get() == &s) continue;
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
    const Frame redirect = share(frame(Kind::Redirect, 0, 0,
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
    if (std::find(options.allowedTemplates.begin(), options.allowedTemplates.end(), templateName) == options.allowedTemplates.end()) {
        refuse(s, Kind::Spawn, fmt::format("template \"{}\" is not allowed", templateName.substr(0, 64)));
        return;
    }
    nlohmann::json fields{{"template", templateName}};
    for (const char* key : {"x", "y", "z", "rotation"}) {
        const auto v = m.fields.find(key);
        const double d = v != m.fields.end() && v->is_number() ? v->get<double>() : 0.0;
        if (!std::isfinite(d)) throw ProtocolError("a spawn at a position that is not finite");
        fields[key] = d;
    }
    const auto group = m.fields.find("group");
    fields["group"] = group != m.fields.end() && group->is_number_integer() ? group->get<std::int64_t>() : 0;
    const auto data = m.fields.find("data");
    if (data != m.fields.end() && !data->is_null()) {
        if (data->dump().size() > kMaxExtraData) {
            refuse(s, Kind::Spawn, fmt::format("extra data longer than {} bytes", kMaxExtraData));
            return;
        }
        fields["data"] = *data;
    }
    View& view = s.views[viewId];
    view.id = viewId;
    view.spawn = fields;
    toOthers(*s.room, s, share(frame(Kind::Spawned, viewId, s.id, fields)));
}

void RoomServer::Impl::move(Session& s, const Message& m) {
    const auto it = s.views.find(m.are);
    if (it == s.views.end()) {
        refuse(s, Kind::Transform, fmt::format("an update of view {}, not a copy of player {}'s", m.are, s.id));
        return;
    }
    // x, y, z, rotation, then the copy's own state, which the server relays as it is.
    if (m.floats.size() < 4 || m.floats.size() > kMaxTransformFloats)
        throw ProtocolError(fmt::format("a transform of {} numbers, not 4 to {}", m.floats.size(), kMaxTransformFloats));
    if (!std::all_of(m.floats.begin(), m.floats.end(), [](float f) { return std::isfinite(f); }))
        throw ProtocolError("a transform with a number that is not finite");
    it->second.transform = m.floats;
    toOthers(*s.room, s, share(frame(Kind::Moved, m.are, s.id, m.floats)));
}

void RoomServer::Impl::despawn(Session& s, const Message& m) {
    if (!s.views.erase(m.are)) {
        refuse(s, Kind::Despawn, fmt::format("a removal of view {}, not a copy of player {}'s", m.are, s.id));
        return;
    }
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
    return {};
}

void RoomServer::useDirectory(std::shared_ptr<RoomDirectory> directory) {
    m->directory = std::move(directory);
    m->heartbeat.cancel();
    if (!m->stopped) m->beat();
}

void RoomServer::adopt(std::shared_ptr<ByteLink> link) {
    if (m->stopped) {
        link->close();
        return;
    }
    m->serve(std::move(link));
}

std::uint16_t RoomServer::port() const { return m->boundPort; }

void RoomServer::stop() {
    if (m->stopped) return;
    m->stopped = true;
    std::error_code ignored;
    m->acceptor.close(ignored);
    m->heartbeat.cancel();
    // Closing every connection breaks the server-session cycle; pending handlers see `open` false.
    auto sessions = std::move(m->sessions);
    m->sessions.clear();
    for (auto& [id, s] : sessions) {
        s->room.reset();
        s->close();
    }
    // Our rooms are gone: the directory lets other servers make them at once.
    if (m->directory) {
        for (const auto& [name, room] : m->rooms) m->directory->release(name);
        m->directory->shutdown();
    }
    m->rooms.clear();
}

std::size_t RoomServer::playerCount() const { return m->sessions.size(); }
std::size_t RoomServer::roomCount() const { return m->rooms.size(); }

} // namespace tumblet::room
