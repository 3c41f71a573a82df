#pragma once
// A blocking client of the room protocol for tests, whatever carries its bytes: a subclass says how
// bytes are sent and read (a plain socket in RawRoomClient.h, a WebSocket in the WebSocket tests).
// Includes no asio, so that a source file on Boost.Asio can use it too.

#include "engine/net/codec/FrameCodec.h"
#include "engine/net/room/RoomProtocol.h"

#include <chrono>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tumblet::test {

using namespace std::chrono_literals;

/// A blocking client of the room protocol, on whatever carries its bytes (a subclass says how bytes
/// are sent and read).
class BlockingRoomClient {
public:
    virtual ~BlockingRoomClient() = default;
    std::int32_t id() const { return m_id; }
    std::int32_t viewId() const { return m_id * room::kViewsPerPlayer + 1; }

    virtual void sendBytes(const std::vector<std::uint8_t>& bytes) = 0;
    virtual void close() = 0;

    void join(const std::string& name, int maxPlayers = 4) {
        sendBytes(room::frame(room::Kind::JoinOrCreate, 0, 0, nlohmann::json{{"room", name}, {"maxPlayers", maxPlayers}}));
    }
    void spawn(std::int32_t viewId, const std::string& templateName = "PlayerSp", float x = 0, float y = 0) {
        sendBytes(
            room::frame(room::Kind::Spawn, viewId, 0,
                        nlohmann::json{{"template", templateName}, {"x", x}, {"y", y}, {"z", 0}, {"rotation", 0}, {"group", 0}}));
    }
    void move(std::int32_t viewId, float x, float y) {
        sendBytes(room::frame(room::Kind::Transform, viewId, 0, std::vector<float>{x, y, 0, 0}));
    }

    /// The next message, or nullopt when none comes within `timeout` or the connection ended.
    std::optional<room::Message> next(std::chrono::milliseconds timeout = 3000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto body = net::decodeFrame(m_cache)) return room::parse(*body);
            if (m_closed) return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            if (!readMore(left)) return std::nullopt;
        }
    }
    /// The next message of `kind`, skipping others (kept in skipped()).
    std::optional<room::Message> expect(room::Kind kind, std::chrono::milliseconds timeout = 3000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            auto m = next(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
            if (!m) return std::nullopt;
            if (m->kind == kind) return m;
            m_skipped.push_back(*m);
        }
        return std::nullopt;
    }
    /// Every message that arrives within `quiet`, without waiting longer once none comes.
    std::vector<room::Message> drain(std::chrono::milliseconds quiet = 200ms) {
        std::vector<room::Message> all = std::move(m_skipped);
        m_skipped.clear();
        while (auto m = next(quiet)) all.push_back(*m);
        return all;
    }
    /// Whether the server closed the connection within `timeout` (messages before it are dropped).
    bool closedByServer(std::chrono::milliseconds timeout = 3000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!m_closed && std::chrono::steady_clock::now() < end) next(50ms);
        return m_closed;
    }

protected:
    /// Waits at most `timeout` for bytes and appends them with received(), or calls ended(); false
    /// when nothing came in time.
    virtual bool readMore(std::chrono::milliseconds timeout) = 0;
    void received(std::span<const std::uint8_t> bytes) { m_cache.append(bytes); }
    void ended() { m_closed = true; }
    /// Reads the server's welcome (a subclass's constructor calls it once connected).
    void welcome() {
        const auto w = expect(room::Kind::Welcome);
        if (!w) throw std::runtime_error("no welcome from the room server");
        m_id = w->are;
    }

private:
    net::ByteList m_cache;
    bool m_closed = false;
    std::int32_t m_id = 0;
    std::vector<room::Message> m_skipped;
};

/// Each client joins the room NAME and then spawns its own copy; false when a join is not answered.
inline bool joinWithCopies(std::initializer_list<BlockingRoomClient*> clients, const std::string& name) {
    for (BlockingRoomClient* c : clients) {
        c->join(name);
        if (!c->expect(room::Kind::Joined)) return false;
        c->spawn(c->viewId());
    }
    return true;
}

inline std::size_t countKind(const std::vector<room::Message>& all, room::Kind kind) {
    std::size_t n = 0;
    for (const auto& m : all) n += m.kind == kind;
    return n;
}

}  // namespace tumblet::test
