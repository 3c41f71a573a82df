// tumblet-relayfloor: the floor that the room server's relay is measured against. One thread, one
// level-triggered epoll loop, no validation and no budgets: it welcomes each connection, puts a
// join in the room it names, and relays every Spawn and Transform frame byte for byte to the
// other members of the room (as Spawned and Moved, the sender's number patched in). The frames a
// connection is sent while one epoll_wait's events are handled go out in one write at the end of
// that turn. It speaks only what tumblet-roomload needs, so scripts/load-roomserver.sh runs the
// same load against it and the server in one run and compares their CPU per delivered update.
//
//   tumblet-relayfloor [--port PORT] [--lifetime SECONDS]
//
// Listens on loopback (port 0 by default: the system picks one, named on the first line of
// standard error, "listening on 127.0.0.1:PORT"); ends by itself after --lifetime seconds (600 by
// default) or on SIGINT or SIGTERM.

#include "engine/net/room/RoomProtocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using namespace tumblet;

namespace {

volatile std::sig_atomic_t g_stop = 0;

struct Connection {
    int fd = -1;
    std::int32_t player = 0;
    std::vector<std::uint8_t> in;   // bytes received, not yet cut into frames
    std::vector<std::uint8_t> out;  // bytes to send at the end of the turn
    bool dirty = false;             // on this turn's list of connections to write
    bool wantsOut = false;          // EPOLLOUT asked for: the last write did not take everything
    std::vector<Connection*>* room = nullptr;
};

class Floor {
public:
    explicit Floor(int epoll) : m_epoll(epoll) {}

    void accepted(int fd) {
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->player = m_nextPlayer++;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = c.get();
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
        queue(*c, room::frame(room::Kind::Welcome, c->player, 0));
        m_connections.emplace(c.get(), std::move(c));
    }

    void readable(Connection& c) {
        std::uint8_t buffer[8192];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            close(c);
            return;
        }
        if (n < 0) return;
        c.in.insert(c.in.end(), buffer, buffer + n);
        std::size_t at = 0;
        while (c.in.size() - at >= 4) {
            std::int32_t length = 0;
            std::memcpy(&length, c.in.data() + at, 4);
            if (length < 9 || c.in.size() - at - 4 < static_cast<std::size_t>(length)) break;
            frame(c, c.in.data() + at, 4 + static_cast<std::size_t>(length));
            at += 4 + static_cast<std::size_t>(length);
        }
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(at));
    }

    void writable(Connection& c) { write(c); }

    /// Writes every connection sent something this turn, once each.
    void flush() {
        for (Connection* c : m_dirty) {
            c->dirty = false;
            write(*c);
        }
        m_dirty.clear();
        for (Connection* c : m_closing) {
            if (c->room) std::erase(*c->room, c);
            ::close(c->fd);
            m_connections.erase(c);
        }
        m_closing.clear();
    }

private:
    void frame(Connection& c, const std::uint8_t* bytes, std::size_t size) {
        const auto kind = static_cast<room::Kind>(bytes[4]);
        if (kind == room::Kind::JoinOrCreate) {
            const room::Message m = room::parse(std::span<const std::uint8_t>(bytes + 4, size - 4));
            const std::string name = m.fields.value("room", std::string());
            std::vector<Connection*>& members = m_rooms[name];
            members.push_back(&c);
            c.room = &members;
            queue(c, room::frame(room::Kind::Joined, c.player, 0, nlohmann::json{{"room", name}}));
        } else if ((kind == room::Kind::Transform || kind == room::Kind::Spawn) && c.room) {
            // The frame as it came, with the server's kind and the sender's number.
            const std::uint8_t relayed =
                static_cast<std::uint8_t>(kind == room::Kind::Transform ? room::Kind::Moved : room::Kind::Spawned);
            for (Connection* other : *c.room) {
                if (other == &c) continue;
                const std::size_t start = other->out.size();
                other->out.insert(other->out.end(), bytes, bytes + size);
                other->out[start + 4] = relayed;
                std::memcpy(other->out.data() + start + 9, &c.player, 4);
                mark(*other);
            }
        }
    }

    void queue(Connection& c, const std::vector<std::uint8_t>& bytes) {
        c.out.insert(c.out.end(), bytes.begin(), bytes.end());
        mark(c);
    }
    void mark(Connection& c) {
        if (!c.dirty) {
            c.dirty = true;
            m_dirty.push_back(&c);
        }
    }

    void write(Connection& c) {
        if (c.out.empty() || c.fd < 0) return;
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            close(c);
            return;
        }
        if (n > 0) c.out.erase(c.out.begin(), c.out.begin() + n);
        const bool wantsOut = !c.out.empty();
        if (wantsOut != c.wantsOut) {
            c.wantsOut = wantsOut;
            epoll_event ev{};
            ev.events = EPOLLIN | (wantsOut ? EPOLLOUT : 0u);
            ev.data.ptr = &c;
            ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
        }
    }

    void close(Connection& c) {
        if (c.fd < 0) return;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        ::shutdown(c.fd, SHUT_RDWR);
        c.out.clear();
        m_closing.push_back(&c);
        // The descriptor is closed in flush(), after this turn's events that may name it.
        const int fd = c.fd;
        c.fd = -1;
        m_closingFds.push_back(fd);
        if (c.room) {
            std::erase(*c.room, &c);
            c.room = nullptr;
        }
    }

public:
    void closeFinished() {
        for (int fd : m_closingFds) ::close(fd);
        m_closingFds.clear();
    }

private:
    int m_epoll;
    std::int32_t m_nextPlayer = 1;
    std::unordered_map<Connection*, std::unique_ptr<Connection>> m_connections;
    std::map<std::string, std::vector<Connection*>> m_rooms;
    std::vector<Connection*> m_dirty, m_closing;
    std::vector<int> m_closingFds;
};

}  // namespace

int main(int argc, char** argv) {
    unsigned port = 0;
    double lifetime = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--port") port = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (a == "--lifetime") lifetime = std::strtod(argv[i + 1], nullptr);
        else {
            std::fprintf(stderr, "usage: tumblet-relayfloor [--port PORT] [--lifetime SECONDS]\n");
            return 2;
        }
    }
    if (port > 65535 || !(lifetime > 0 && lifetime <= 3600)) {
        std::fprintf(stderr, "tumblet-relayfloor: a port of 0 to 65535 and a lifetime of up to 3600 s\n");
        return 2;
    }
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, SOMAXCONN) != 0) {
        std::fprintf(stderr, "tumblet-relayfloor: %s\n", std::strerror(errno));
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::fprintf(stderr, "listening on 127.0.0.1:%u\n", ntohs(address.sin_port));
    std::fflush(stderr);

    const int epoll = ::epoll_create1(0);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the listener
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &ev);
    Floor floor(epoll);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(lifetime);
    std::vector<epoll_event> events(256);
    while (!g_stop && std::chrono::steady_clock::now() < end) {
        const int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
        for (int i = 0; i < n; ++i) {
            if (!events[static_cast<std::size_t>(i)].data.ptr) {
                for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) floor.accepted(fd);
                continue;
            }
            auto& c = *static_cast<Connection*>(events[static_cast<std::size_t>(i)].data.ptr);
            if (c.fd < 0) continue;
            if (events[static_cast<std::size_t>(i)].events & EPOLLOUT) floor.writable(c);
            if (c.fd >= 0 && events[static_cast<std::size_t>(i)].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) floor.readable(c);
        }
        floor.flush();
        floor.closeFinished();
    }
    return 0;
}
