#include "engine/net/room/TcpLink.h"

#include <fmt/format.h>
#include <asio/buffer.hpp>
#include <asio/execution/context.hpp>
#include <asio/execution_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/query.hpp>
#include <asio/write.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#ifndef __EMSCRIPTEN__
#include <sys/epoll.h>
#endif
#include <sys/socket.h>

#include <optional>
#include <unordered_map>

namespace tumblet::room {
namespace {

/// The most storage an empty output buffer keeps: a burst (a joiner's first copies) leaves no
/// large buffer behind.
constexpr std::size_t kKeepCapacity = 64 * 1024;

}  // namespace

/// The links of one io_context that were sent something this turn, written by one posted
/// handler: one post per turn of the loop, however many links it sends to.
class TcpFlushList final : public asio::execution_context::service {
public:
    static asio::execution_context::id id;
    explicit TcpFlushList(asio::execution_context& context) : service(context) {}

    void add(std::shared_ptr<TcpLink> link) {
        m_links.push_back(std::move(link));
        if (m_posted) return;
        m_posted = true;
        asio::post(m_links.back()->m_socket.get_executor(), [this] { run(); });
    }

private:
    void run() {
        m_posted = false;
        std::swap(m_links, m_running);  // links listed while these are written wait for the next turn
        for (const auto& link : m_running) {
            link->m_flushPosted = false;
            if (link->m_receiver && !link->m_waiting) link->flush();
        }
        m_running.clear();
    }
    void shutdown() override {
        m_links.clear();
        m_running.clear();
    }

    std::vector<std::shared_ptr<TcpLink>> m_links, m_running;
    bool m_posted = false;
};

asio::execution_context::id TcpFlushList::id;

/// The links of one io_context whose sockets have bytes to read, found as a floor relay finds
/// them: one level-triggered epoll set of their sockets, itself waited for by the loop. Each turn
/// it is ready, every link with bytes reads once (at most 256 links a turn; the others stay
/// ready for the next). This costs one system call per read, where asio's own reads cost two
/// (after each read, the next one either tries the socket again at once and finds it empty, or
/// asks the loop to watch it anew); waiting for the set costs a call per turn, not per link.
class TcpReadyList final : public asio::execution_context::service {
public:
    static asio::execution_context::id id;
    explicit TcpReadyList(asio::execution_context& context) : service(context) {}

    /// Watches `link`'s socket from now on; false when the set cannot take it (the link then
    /// reads through the loop's own reads).
    bool add(TcpLink& link) {
#ifdef __EMSCRIPTEN__
        // The browser has no epoll (its sockets are WebSockets): every link reads through the
        // loop's own reads.
        (void)link;
        return false;
#else
        if (!m_set) {
            const int fd = ::epoll_create1(EPOLL_CLOEXEC);
            if (fd < 0) return false;
            m_set.emplace(link.m_socket.get_executor(), fd);
        }
        const int fd = link.m_socket.native_handle();
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (::epoll_ctl(m_set->native_handle(), EPOLL_CTL_ADD, fd, &ev) != 0) return false;
        m_links[fd] = &link;
        if (!m_waiting) wait();
        return true;
#endif
    }
    /// Stops watching `link` (before its socket is closed).
    void remove(TcpLink& link) {
        const int fd = link.m_socket.native_handle();
        const auto it = m_links.find(fd);
        if (it == m_links.end() || it->second != &link) return;
        m_links.erase(it);
#ifndef __EMSCRIPTEN__
        ::epoll_ctl(m_set->native_handle(), EPOLL_CTL_DEL, fd, nullptr);
#endif
        // No link left: no wait keeps the io_context running (a server stopped lets it end).
        if (m_links.empty() && m_waiting) m_set->cancel();
    }

private:
    void wait() {
        m_waiting = true;
        m_set->async_wait(asio::posix::descriptor_base::wait_read, [this](std::error_code ec) {
            m_waiting = false;
            if (!ec) run();
            // Cancelled as the last link went, a link may have come meanwhile.
            if (!m_links.empty() && !m_waiting) wait();
        });
    }
    void run() {
#ifndef __EMSCRIPTEN__
        std::array<epoll_event, 256> events;
        const int n = ::epoll_wait(m_set->native_handle(), events.data(), static_cast<int>(events.size()), 0);
        for (int i = 0; i < n; ++i) {
            // A link closed by an earlier one's handling is gone from the list.
            const auto it = m_links.find(events[static_cast<std::size_t>(i)].data.fd);
            if (it == m_links.end()) continue;
            const std::shared_ptr<TcpLink> link = it->second->shared_from_this();
            if (link->m_receiver) link->receive();
        }
#endif
    }
    void shutdown() override {
        m_links.clear();
        m_set.reset();
    }

    std::optional<asio::posix::stream_descriptor> m_set;  // the epoll set's descriptor
    std::unordered_map<int, TcpLink*> m_links;            // by socket descriptor
    bool m_waiting = false;
};

asio::execution_context::id TcpReadyList::id;

TcpLink::TcpLink(asio::ip::tcp::socket socket)
    : m_socket(std::move(socket)),
      m_flushList(asio::use_service<TcpFlushList>(asio::query(m_socket.get_executor(), asio::execution::context))),
      m_readyList(asio::use_service<TcpReadyList>(asio::query(m_socket.get_executor(), asio::execution::context))) {
    std::error_code ec;
    const auto peer = m_socket.remote_endpoint(ec);
    m_peer = ec ? std::string("?") : fmt::format("{}:{}", peer.address().to_string(), peer.port());
    // Relayed updates are small and late ones are worthless: no Nagle delay.
    m_socket.set_option(asio::ip::tcp::no_delay(true), ec);
#ifdef TCP_USER_TIMEOUT
    // A peer whose network vanished (no FIN, no RST) leaves sent bytes unacknowledged: the kernel
    // ends the connection after 20 s of that instead of retrying for many minutes.
    const unsigned userTimeoutMs = 20000;
    ::setsockopt(m_socket.native_handle(), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
#endif
}

TcpLink::~TcpLink() {
    m_readyList.remove(*this);
    std::error_code ignored;
    m_socket.close(ignored);
}

void TcpLink::start(Receiver& receiver) {
    m_receiver = &receiver;
    // Reads and writes are tried without waiting (receive(), flush()); the loop is asked only
    // to wait for bytes to arrive, or for room to send what the socket did not take.
    std::error_code ignored;
    m_socket.non_blocking(true, ignored);
    // The first bytes come through a handler of the loop's, never inside start(): the caller
    // finishes what it does on connecting (the welcome) first.
    if (!m_readyList.add(*this)) read();
}

void TcpLink::receive() {
    // The socket is ready: one read takes what fits, without waiting; what is left keeps it
    // ready for the next turn.
    std::error_code ec;
    const std::size_t n = m_socket.read_some(asio::buffer(m_buffer), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again || ec == asio::error::interrupted) return;
    if (ec || n == 0) {
        end(ec == asio::error::eof || (!ec && n == 0) ? "disconnected" : ec.message());
        return;
    }
    m_receiver->linkReceived(std::span<const std::uint8_t>(m_buffer.data(), n));
}

void TcpLink::read() {
    m_socket.async_read_some(asio::buffer(m_buffer), [self = shared_from_this()](std::error_code ec, std::size_t n) {
        if (!self->m_receiver) return;
        if (ec || n == 0) {
            self->end(ec == asio::error::eof || n == 0 ? "disconnected" : ec.message());
            return;
        }
        self->m_receiver->linkReceived(std::span<const std::uint8_t>(self->m_buffer.data(), n));
        if (self->m_receiver) self->read();
    });
}

void TcpLink::send(Bytes bytes) {
    if (bytes) sendCopy(*bytes);
}

void TcpLink::sendCopy(std::span<const std::uint8_t> bytes) {
    if (!m_receiver) return;
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    if (m_waiting || m_flushPosted) return;
    // The write waits for the handlers already due to run: the frames they send this link (the
    // updates of several players read in one turn of the loop) go out in the same write.
    m_flushPosted = true;
    m_flushList.add(shared_from_this());
}

void TcpLink::flush() {
    if (m_out.empty()) return;
    // The socket is non-blocking: this takes what fits now and never waits.
    std::error_code ec;
    const std::size_t n = m_socket.write_some(asio::buffer(m_out), ec);
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again && ec != asio::error::interrupted) {
        end(ec.message());
        return;
    }
    if (n == m_out.size()) {
        m_out.clear();
        if (m_out.capacity() > kKeepCapacity) std::vector<std::uint8_t>().swap(m_out);
    } else {
        // The rest waits for the socket to drain; what is sent meanwhile gathers in m_out.
        std::swap(m_out, m_writing);
        m_out.clear();
        writeRest(n);
    }
    if (n > 0) m_receiver->linkSent(n);
}

void TcpLink::writeRest(std::size_t from) {
    m_waiting = true;
    asio::async_write(m_socket, asio::buffer(m_writing.data() + from, m_writing.size() - from),
                      [self = shared_from_this()](std::error_code ec, std::size_t n) {
                          self->m_waiting = false;
                          self->m_writing.clear();
                          if (self->m_writing.capacity() > kKeepCapacity) std::vector<std::uint8_t>().swap(self->m_writing);
                          if (!self->m_receiver) return;
                          if (ec) {
                              self->end(ec.message());
                              return;
                          }
                          self->m_receiver->linkSent(n);
                          if (self->m_receiver && !self->m_flushPosted) self->flush();
                      });
}

void TcpLink::end(std::string_view reason) {
    Receiver* receiver = m_receiver;
    close();
    receiver->linkEnded(reason);
}

void TcpLink::close() {
    m_receiver = nullptr;
    m_readyList.remove(*this);
    std::vector<std::uint8_t>().swap(m_out);
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

}  // namespace tumblet::room
