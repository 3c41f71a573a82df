#include "engine/net/websocket/WebSocketListener.h"

#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

namespace tumblet::websocket {
namespace {

namespace bnet = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using btcp = bnet::ip::tcp;

struct Link;

}  // namespace

// Threads: `ioc`, `acceptor`, `links` and everything of a Link marked "listener thread" belong to
// the listener's thread; `live` and `accepted` to the owner's. The two meet only through posts.
struct WebSocketListener::Impl : std::enable_shared_from_this<WebSocketListener::Impl> {
    Impl(Post toOwner, Options o) : toOwner(std::move(toOwner)), options(std::move(o)), acceptor(ioc) {}

    Post toOwner;
    Options options;
    bnet::io_context ioc;
    std::optional<bnet::executor_work_guard<bnet::io_context::executor_type>> work;
    btcp::acceptor acceptor;
    std::thread thread;
    std::uint16_t boundPort = 0;
    Accepted accepted;
    bool live = false;                       // owner thread: listening, the thread running
    std::vector<std::weak_ptr<Link>> links;  // listener thread
    std::atomic<std::size_t> open{0};        // sockets open (written on the listener thread)
    // The pause after a failed accept (listener thread): descriptors run out, and accepting again
    // at once would spin on the connection waiting in the backlog.
    bnet::steady_timer acceptRetry{ioc};
    int failedAccepts = 0;
    std::chrono::milliseconds acceptPause{0};
    std::size_t refused = 0;  // connections closed at once, over the limit, since one was taken

    void log(std::string line) {
        // From the listener's thread: the line is written on the owner's, like the server's own.
        toOwner([self = shared_from_this(), line = std::move(line)] {
            if (self->options.log) {
                self->options.log(line);
            } else {
                std::fprintf(stderr, "%s\n", line.c_str());
                std::fflush(stderr);
            }
        });
    }
    void accept();
};

namespace {

std::string reasonOf(const boost::system::error_code& ec, const WebSocketListener::Options& options) {
    if (ec == ws::error::closed || ec == bnet::error::eof) return "disconnected";
    if (ec == ws::error::message_too_big) return fmt::format("a message over {} bytes", options.maxMessageBytes);
    if (ec == beast::error::timeout)
        return fmt::format("idle: no answer for {} s", std::chrono::duration<double>(options.idleTimeout).count());
    return ec.message();
}

struct Link final : room::ByteLink, std::enable_shared_from_this<Link> {
    Link(std::shared_ptr<WebSocketListener::Impl> listener, btcp::socket socket)
        : listener(std::move(listener)), stream(std::move(socket)), closeDeadline(stream.get_executor()) {
        ++this->listener->open;
        boost::system::error_code ec;
        const auto remote = beast::get_lowest_layer(stream).socket().remote_endpoint(ec);
        peer = ec ? std::string("?") : fmt::format("{}:{}", remote.address().to_string(), remote.port());
        beast::get_lowest_layer(stream).socket().set_option(btcp::no_delay(true), ec);
    }

    ~Link() override {
        if (!closed) --listener->open;  // the socket closes with the stream
    }

    std::shared_ptr<WebSocketListener::Impl> listener;
    std::string peer;  // set before the link is handed over, read only after

    // Listener thread.
    ws::stream<beast::tcp_stream> stream;
    bnet::steady_timer closeDeadline;  // cuts the connection of a link that ended
    std::deque<Bytes> out;
    std::vector<Bytes> writing;  // the blocks of the message being written
    bool closing = false;        // a close was asked for; no new reads or writes
    bool closed = false;         // the socket is closed
    // Filled on the listener's thread by a read, then read and emptied on the owner's before the
    // next read is posted back: never touched by both at once.
    beast::flat_buffer in;

    // Owner thread.
    Receiver* receiver = nullptr;
    bool open = true;

    // --- ByteLink (owner thread) --------------------------------------------------------------
    std::string peerName() const override { return peer; }
    std::string_view carrier() const override { return "WebSocket"; }

    void start(Receiver& r) override {
        receiver = &r;
        toListener([](Link& l) { l.read(); });
    }
    void send(Bytes bytes) override {
        if (!open) return;
        toListener([bytes = std::move(bytes)](Link& l) mutable {
            if (l.closing) return;
            l.out.push_back(std::move(bytes));
            if (l.writing.empty()) l.write();
        });
    }
    void close() override {
        if (!open) return;
        open = false;
        receiver = nullptr;
        toListener([](Link& l) { l.beginClose(); });
    }

    /// Runs `f` on the listener's thread; nothing once the listener has stopped (its stop closed
    /// every connection already). Posts made before stop() still run: the thread finishes them.
    template <typename F>
    void toListener(F f) {
        if (!listener->live) return;
        bnet::post(listener->ioc, [self = shared_from_this(), f = std::move(f)]() mutable { f(*self); });
    }
    /// Runs `f` on the owner's thread while the link is open there.
    template <typename F>
    void toOwner(F f) {
        listener->toOwner([self = shared_from_this(), f = std::move(f)]() mutable {
            if (self->open) f(*self);
        });
    }
    void ended(std::string reason) {
        toOwner([reason = std::move(reason)](Link& l) {
            Receiver* r = l.receiver;
            l.open = false;
            l.receiver = nullptr;
            r->linkEnded(reason);
        });
    }

    // --- the listener's thread ----------------------------------------------------------------
    void handshake() {
        const auto& o = listener->options;
        stream.set_option(ws::stream_base::timeout{o.handshakeTimeout, ws::stream_base::none(), false});
        stream.read_message_max(listener->options.maxMessageBytes);
        stream.set_option(
            ws::stream_base::decorator([](ws::response_type& res) { res.set(beast::http::field::server, "tumblet"); }));
        stream.async_accept([self = shared_from_this()](boost::system::error_code ec) {
            if (ec) {
                self->listener->log(fmt::format("{} WebSocket handshake failed: {}", self->peer, ec.message()));
                self->closeNow();
                return;
            }
            self->stream.binary(true);
            // From now on a link that hears nothing is pinged, then dropped.
            self->stream.set_option(
                ws::stream_base::timeout{self->listener->options.handshakeTimeout, self->listener->options.idleTimeout, true});
            self->listener->toOwner([self] {
                if (self->listener->live && self->listener->accepted) {
                    self->listener->accepted(self);
                } else {
                    self->open = false;
                }
            });
        });
    }

    void read() {
        if (closing) return;
        stream.async_read(in, [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
            if (self->closing) return;
            if (ec) {
                self->ended(reasonOf(ec, self->listener->options));
                self->closeNow();
                return;
            }
            if (!self->stream.got_binary()) {
                self->ended("a text message (only binary messages carry the stream)");
                self->closeNow();
                return;
            }
            self->toOwner([](Link& l) {
                const auto data = l.in.cdata();
                l.receiver->linkReceived(
                    std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data.data()), data.size()));
                l.in.clear();
                if (l.open) l.toListener([](Link& me) { me.read(); });
            });
        });
    }

    void write() {
        // Everything queued goes out as one binary message: the peer reads one byte stream.
        constexpr std::size_t kMaxBlocks = 64;
        std::vector<bnet::const_buffer> buffers;
        std::size_t total = 0;
        while (!out.empty() && writing.size() < kMaxBlocks) {
            buffers.emplace_back(out.front()->data(), out.front()->size());
            total += out.front()->size();
            writing.push_back(std::move(out.front()));
            out.pop_front();
        }
        if (writing.empty()) return;
        stream.async_write(buffers, [self = shared_from_this(), total](boost::system::error_code ec, std::size_t) {
            self->writing.clear();
            if (self->closing) {
                self->finishClose();
                return;
            }
            if (ec) {
                self->ended(reasonOf(ec, self->listener->options));
                self->closeNow();
                return;
            }
            self->toOwner([total](Link& l) { l.receiver->linkSent(total); });
            if (!self->out.empty()) self->write();
        });
    }

    void beginClose() {
        if (closing) return;
        closing = true;
        out.clear();
        // A peer that does not read holds the write under way, and then the close frame, for as
        // long as it likes: past the deadline the connection is cut, whatever is still unsent.
        closeDeadline.expires_after(listener->options.closeTimeout);
        closeDeadline.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            if (!ec) self->closeNow();
        });
        if (writing.empty()) finishClose();  // else when the write under way completes
    }
    void finishClose() {
        if (closed) return;
        // A close frame, then the socket.
        stream.async_close(ws::close_code::normal, [self = shared_from_this()](boost::system::error_code) { self->closeNow(); });
    }
    void closeNow() {
        if (closed) return;
        closing = true;
        closed = true;
        out.clear();
        closeDeadline.cancel();
        // Beast's own timer (handshake, idle pings) would keep the listener's thread busy until
        // it fires: off with it.
        stream.set_option(ws::stream_base::timeout{ws::stream_base::none(), ws::stream_base::none(), false});
        beast::get_lowest_layer(stream).close();
        --listener->open;
    }
};

}  // namespace

void WebSocketListener::Impl::accept() {
    acceptor.async_accept([self = shared_from_this()](boost::system::error_code ec, btcp::socket socket) {
        if (ec == bnet::error::operation_aborted || !self->acceptor.is_open()) return;
        if (ec) {
            // Descriptors run out (or memory): logged once, then tried again after a pause that
            // grows to half a second, until an accept works again.
            if (self->failedAccepts++ == 0) {
                self->log(fmt::format("WebSocket accept failed: {}; trying again, less often, until it works", ec.message()));
                self->acceptPause = std::chrono::milliseconds(10);
            } else {
                self->acceptPause = std::min(self->acceptPause * 2, std::chrono::milliseconds(500));
            }
            self->acceptRetry.expires_after(self->acceptPause);
            self->acceptRetry.async_wait([self](boost::system::error_code waited) {
                if (!waited && self->acceptor.is_open()) self->accept();
            });
            return;
        }
        if (self->failedAccepts > 0)
            self->log(fmt::format("WebSocket accepting again after {} failed accepts", self->failedAccepts));
        self->failedAccepts = 0;
        if (self->open >= self->options.maxConnections) {
            if (self->refused++ == 0)
                self->log(fmt::format("WebSocket connections refused: {} are open, the limit", self->options.maxConnections));
            boost::system::error_code ignored;
            socket.close(ignored);
            self->accept();
            return;
        }
        if (self->refused > 0) self->log(fmt::format("WebSocket connections taken again after {} refused", self->refused));
        self->refused = 0;
        auto link = std::make_shared<Link>(self, std::move(socket));
        std::erase_if(self->links, [](const std::weak_ptr<Link>& w) { return w.expired(); });
        self->links.push_back(link);
        link->handshake();
        self->accept();
    });
}

WebSocketListener::WebSocketListener(Post toOwner, Options options)
    : m(std::make_shared<Impl>(std::move(toOwner), std::move(options))) {}

WebSocketListener::~WebSocketListener() { stop(); }

std::error_code WebSocketListener::listen(Accepted accepted) {
    if (m->live) return std::make_error_code(std::errc::already_connected);
    boost::system::error_code ec;
    const bnet::ip::address address = bnet::ip::make_address(m->options.host, ec);
    if (ec) return ec;
    const btcp::endpoint endpoint(address, m->options.port);
    m->acceptor.open(endpoint.protocol(), ec);
    if (!ec) m->acceptor.set_option(bnet::socket_base::reuse_address(true), ec);
    if (!ec) m->acceptor.bind(endpoint, ec);
    if (!ec) m->acceptor.listen(bnet::socket_base::max_listen_connections, ec);
    if (ec) {
        boost::system::error_code ignored;
        m->acceptor.close(ignored);
        return ec;
    }
    m->boundPort = m->acceptor.local_endpoint(ec).port();
    m->accepted = std::move(accepted);
    m->live = true;
    m->work.emplace(bnet::make_work_guard(m->ioc));
    m->accept();
    m->thread = std::thread([impl = m.get()] {
        for (;;) {
            try {
                impl->ioc.run();
                return;
            } catch (const std::exception& e) { impl->log(fmt::format("WebSocket I/O handler failed: {}", e.what())); }
        }
    });
    return {};
}

std::uint16_t WebSocketListener::port() const { return m->boundPort; }

std::size_t WebSocketListener::openConnections() const { return m->open.load(); }

void WebSocketListener::stop() {
    if (!m->live) return;
    m->live = false;
    bnet::post(m->ioc, [impl = m.get()] {
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
        impl->acceptRetry.cancel();
        for (const auto& weak : impl->links) {
            auto link = weak.lock();
            if (!link) continue;
            if (!link->closing) link->ended("the WebSocket port closed");  // for a link its server still serves
            link->closeNow();
        }
        impl->links.clear();
    });
    // With the port and every connection closed, the thread runs out of work once the handlers
    // already under way have finished.
    m->work.reset();
    m->thread.join();
}

}  // namespace tumblet::websocket
