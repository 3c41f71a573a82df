#pragma once
// Test helpers for the room server: a server run on a thread of its own with its log kept, and a
// blocking room client on a plain socket.

#include "engine/net/room/RoomServer.h"
#include "tests/engine/net/room/BlockingRoomClient.h"

#include <asio.hpp>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace tumblet::test {

using namespace std::chrono_literals;

/// The options of a test server: every client of a test comes from loopback, so there is no cap
/// on connections from one address unless a test sets one.
inline room::RoomServer::Options loopbackOptions() {
    room::RoomServer::Options options;
    options.maxConnectionsPerAddress = 0;
    return options;
}

/// A room server on loopback (a port the system picks), on its own thread.
class ServerThread {
public:
    explicit ServerThread(room::RoomServer::Options options = loopbackOptions()) {
        options.host = "127.0.0.1";
        options.port = 0;
        options.log = [this](std::string_view line) { record(line); };
        m_server = std::make_unique<room::RoomServer>(m_io, std::move(options));
        if (m_server->listen()) throw std::runtime_error("the room server cannot listen");
        m_port = m_server->port();
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~ServerThread() { stop(); }
    /// Stops the server (and what atStop() added) and joins its thread.
    void stop() {
        if (!m_thread.joinable()) return;
        asio::post(m_io, [this] {
            m_server->stop();
            for (auto& f : m_atStop) f();
            m_work.reset();
        });
        m_thread.join();
    }
    std::uint16_t port() const { return m_port; }
    /// Keeps a line in the log (the server's own, and those of listeners a test adds).
    void record(std::string_view line) {
        std::lock_guard lock(m_mutex);
        m_log.emplace_back(line);
    }
    room::RoomServer& server() { return *m_server; }
    asio::io_context& io() { return m_io; }
    /// Runs `f` on the server's thread and waits for it.
    void onServerThread(const std::function<void()>& f) {
        std::promise<void> done;
        asio::post(m_io, [&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }
    /// Runs `f` on the server's thread after the server stops (what a test added to it stops).
    void atStop(std::function<void()> f) { m_atStop.push_back(std::move(f)); }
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
    std::vector<std::function<void()>> m_atStop;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
};

/// A room client on a plain TCP socket.
class RawRoomClient : public BlockingRoomClient {
public:
    explicit RawRoomClient(std::uint16_t port) : m_socket(m_io) {
        m_socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
        welcome();
    }
    void sendBytes(const std::vector<std::uint8_t>& bytes) override {
        std::error_code ec;
        asio::write(m_socket, asio::buffer(bytes), ec);
    }
    void close() override {
        std::error_code ignored;
        m_socket.close(ignored);
    }

protected:
    bool readMore(std::chrono::milliseconds timeout) override {
        pollfd p{m_socket.native_handle(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
        std::uint8_t buffer[4096];
        std::error_code ec;
        const std::size_t n = m_socket.read_some(asio::buffer(buffer), ec);
        if (ec || n == 0) {
            ended();
        } else {
            received(std::span<const std::uint8_t>(buffer, n));
        }
        return true;
    }

private:
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
};

}  // namespace tumblet::test
