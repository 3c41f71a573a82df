#pragma once
// Test helpers for the room server: a server run on a thread of its own with its log kept, and a
// blocking room client on a plain socket that reads messages with a timeout.

#include "engine/net/room/RoomProtocol.h"
#include "engine/net/room/RoomServer.h"
#include "engine/net/codec/FrameCodec.h"

#include <asio.hpp>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace tumblet::test {

using namespace std::chrono_literals;

/// A room server on loopback (a port the system picks), on its own thread.
class ServerThread {
public:
    explicit ServerThread(room::RoomServer::Options options = {}) {
        options.host = "127.0.0.1";
        options.port = 0;
        options.log = [this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_log.emplace_back(line);
        };
        m_server = std::make_unique<room::RoomServer>(m_io, std::move(options));
        if (m_server->listen()) throw std::runtime_error("the room server cannot listen");
        m_port = m_server->port();
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~ServerThread() {
        asio::post(m_io, [this] {
            m_server->stop();
            m_work.reset();
        });
        m_thread.join();
        m_server.reset();
    }
    std::uint16_t port() const { return m_port; }
    std::vector<std::string> log() const {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    /// Log lines that contain `part`.
    std::size_t logCount(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& l : log()) n += l.find(part) != std::string::npos;
        return n;
    }

private:
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work = asio::make_work_guard(m_io);
    std::unique_ptr<room::RoomServer> m_server;
    std::uint16_t m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
};

/// A blocking client of the room protocol.
class RawRoomClient {
public:
    explicit RawRoomClient(std::uint16_t port) : m_socket(m_io) {
        m_socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
        const auto welcome = expect(room::Kind::Welcome);
        if (!welcome) throw std::runtime_error("no welcome from the room server");
        m_id = welcome->are;
    }
    std::int32_t id() const { return m_id; }
    std::int32_t viewId() const { return m_id * room::kViewsPerPlayer + 1; }

    void sendBytes(const std::vector<std::uint8_t>& bytes) {
        std::error_code ec;
        asio::write(m_socket, asio::buffer(bytes), ec);
    }
    void join(const std::string& name, int maxPlayers = 4) {
        sendBytes(room::frame(room::Kind::JoinOrCreate, 0, 0, nlohmann::json{{"room", name}, {"maxPlayers", maxPlayers}}));
    }
    void spawn(std::int32_t viewId, const std::string& templateName = "PlayerSp", float x = 0, float y = 0) {
        sendBytes(room::frame(room::Kind::Spawn, viewId, 0,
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
            pollfd p{m_socket.native_handle(), POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            std::uint8_t buffer[4096];
            std::error_code ec;
            const std::size_t n = m_socket.read_some(asio::buffer(buffer), ec);
            if (ec || n == 0) {
                m_closed = true;
                continue;
            }
            m_cache.append(std::span<const std::uint8_t>(buffer, n));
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
    void close() {
        std::error_code ignored;
        m_socket.close(ignored);
    }

private:
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    net::ByteList m_cache;
    bool m_closed = false;
    std::int32_t m_id = 0;
    std::vector<room::Message> m_skipped;
};

inline std::size_t countKind(const std::vector<room::Message>& all, room::Kind kind) {
    std::size_t n = 0;
    for (const auto& m : all) n += m.kind == kind;
    return n;
}

} // namespace tumblet::test
