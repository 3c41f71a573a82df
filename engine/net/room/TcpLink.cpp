#include "engine/net/room/TcpLink.h"

#include <asio/buffer.hpp>
#include <asio/execution/context.hpp>
#include <asio/execution_context.hpp>
#include <asio/query.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tumblet::room {
namespace {

/// The most storage an empty output buffer keeps: a burst (a joiner's first copies) leaves no
/// large buffer behind.
constexpr std::size_t kKeepCapacity = 64 * 1024;

} // namespace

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

TcpLink::TcpLink(asio::ip::tcp::socket socket)
    : m_socket(std::move(socket)), m_flushList(asio::use_service<TcpFlushList>(asio::query(m_socket.get_executor(), asio::execution::context))) {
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
    read();
}

void TcpLink::receive() {
    // Takes what the socket holds now, without waiting. The socket is then drained (a read that
    // does not fill the buffer takes all there is), and no event of the loop can have come and
    // gone before the wait below is in place (nothing else runs in between): waiting for the
    // next bytes costs no further read. A full buffer may leave more: the next read is one of
    // the loop's own, behind the handlers due, so that one fast sender keeps no other waiting.
    std::error_code ec;
    const std::size_t n = m_socket.read_some(asio::buffer(m_buffer), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again || ec == asio::error::interrupted) {
        wait();
        return;
    }
    if (ec || n == 0) {
        end(ec == asio::error::eof || (!ec && n == 0) ? "disconnected" : ec.message());
        return;
    }
    m_receiver->linkReceived(std::span<const std::uint8_t>(m_buffer.data(), n));
    if (!m_receiver) return;
    if (n < m_buffer.size()) {
        wait();
    } else {
        read();
    }
}

void TcpLink::wait() {
    m_socket.async_wait(asio::ip::tcp::socket::wait_read, [self = shared_from_this()](std::error_code ec) {
        if (!self->m_receiver) return;
        if (ec) {
            self->end(ec.message());
            return;
        }
        self->receive();
    });
}

void TcpLink::read() {
    m_socket.async_read_some(asio::buffer(m_buffer), [self = shared_from_this()](std::error_code ec, std::size_t n) {
        if (!self->m_receiver) return;
        if (ec || n == 0) {
            self->end(ec == asio::error::eof || n == 0 ? "disconnected" : ec.message());
            return;
        }
        self->m_receiver->linkReceived(std::span<const std::uint8_t>(self->m_buffer.data(), n));
        // Bytes may have come since this read's own system call: take them before waiting.
        if (self->m_receiver) self->receive();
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
    std::vector<std::uint8_t>().swap(m_out);
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

} // namespace tumblet::room
