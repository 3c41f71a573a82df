#include "engine/net/WebSocketTransport.h"

#include "engine/core/Log.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/websocket.h>

#include <algorithm>
#include <cstring>
#include <string>

// Whether the page came over https: a secure page may open only secure sockets.
// clang-format off
EM_JS(int, tumblet_page_is_secure, (), {
    return typeof location !== "undefined" && location.protocol === "https:" ? 1 : 0;
});
// clang-format on

namespace tumblet {

/// Most bytes received and not yet taken, and most bytes sent while the socket opens.
constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;

struct WebSocketTransport::Impl {
    enum class State { Idle, Opening, Open, Closed };

    State state = State::Idle;
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    ConnectHandler connectDone;
    long connectTimer = 0;
    long deliveryTimer = 0;
    std::vector<std::uint8_t> inbox;  // received, not yet taken
    // Index of the first byte in inbox not yet taken; advancing it spares shifting the vector
    // after a partial receive.
    std::size_t inboxStart = 0;
    std::vector<std::uint8_t> waiting;  // sent while opening
    // The receive caller's memory, not owned here; deliver writes to it just before the completion
    // runs.
    std::span<std::uint8_t> buffer;
    ReceiveHandler receiveDone;
    std::error_code endError;  // how the stream ended: none for the server's close
    // Set while deliver loops, so that a receive started inside a completion neither sets a timer
    // nor nests a second loop.
    bool delivering = false;
    std::errc pendingError{};  // of a connect ended by finishLater

    ~Impl() { release(); }

    /// Ends the connect with `e` from the page's event loop.
    void finishLater(std::errc e) {
        // The timer callback gets only the object pointer, so the error travels in this field.
        // Reusing connectTimer also replaces a running connect timeout.
        pendingError = e;
        if (connectTimer) emscripten_clear_timeout(connectTimer);
        connectTimer = emscripten_set_timeout(
            [](void* self) {
                Impl* impl = static_cast<Impl*>(self);
                // The id of a fired timer is cleared first, so that finishConnect does not try to
                // cancel it.
                impl->connectTimer = 0;
                impl->finishConnect(std::make_error_code(impl->pendingError));
            },
            0, this);
    }

    /// Ends the connect with `ec`, once.
    void finishConnect(std::error_code ec) {
        if (connectTimer) emscripten_clear_timeout(connectTimer), connectTimer = 0;
        // Moved out before the call, so a second event finds no handler and the caller hears one
        // result. The state is settled by the time it runs, so the handler may send or receive at
        // once.
        ConnectHandler done = std::move(connectDone);
        connectDone = nullptr;
        if (ec) end(ec, true);
        else state = State::Open;
        if (done) done(ec);
    }

    /// The stream is over: a pending receive learns it. `closeSocket` closes the page's socket too.
    void end(std::error_code ec, bool closeSocket) {
        // The first ending wins: when an error event is followed by a close event, the error's
        // code is kept.
        if (state == State::Closed) return;
        state = State::Closed;
        endError = ec;
        waiting.clear();
        // 1000 is the WebSocket status for a normal closure. The handle itself stays until release
        // deletes it.
        if (closeSocket && socket) emscripten_websocket_close(socket, 1000, "");
        scheduleDelivery();
    }

    // Queued bytes count even after the close, so the end is reported only when inbox is drained.
    // From then on every further receive completes with that same end.
    bool canDeliver() const { return receiveDone && (inboxStart < inbox.size() || state == State::Closed); }

    /// Completes receives while there are bytes (or the end) to give; a completion that receives
    /// again is served by the same loop.
    void deliver() {
        delivering = true;
        while (canDeliver()) {
            ReceiveHandler done = std::move(receiveDone);
            receiveDone = nullptr;
            std::error_code ec;
            std::size_t n = 0;
            if (inboxStart < inbox.size()) {
                n = std::min(buffer.size(), inbox.size() - inboxStart);
                std::memcpy(buffer.data(), inbox.data() + inboxStart, n);
                inboxStart += n;
                if (inboxStart == inbox.size()) inbox.clear(), inboxStart = 0;
            } else {
                ec = endError;
            }
            try {
                done(ec, n);
            } catch (const std::exception& e) { Log::format("network I/O handler failed: {}", e.what()); } catch (...) {
                Log::line("network I/O handler failed: unknown exception");
            }
        }
        delivering = false;
    }

    /// Delivers from the page's event loop, never inside the game's own call.
    void scheduleDelivery() {
        // One pending timer is enough, as deliver serves all that is ready, and a running loop
        // picks up a new receive by itself.
        if (deliveryTimer || delivering || !canDeliver()) return;
        deliveryTimer = emscripten_set_timeout(
            [](void* self) {
                Impl* impl = static_cast<Impl*>(self);
                impl->deliveryTimer = 0;
                impl->deliver();
            },
            0, this);
    }

    /// Drops the page's socket and every timer: no callback reaches this object afterwards.
    void release() {
        if (connectTimer) emscripten_clear_timeout(connectTimer), connectTimer = 0;
        if (deliveryTimer) emscripten_clear_timeout(deliveryTimer), deliveryTimer = 0;
        if (socket) {
            emscripten_websocket_close(socket, 1000, "");
            emscripten_websocket_delete(socket);
            socket = 0;
        }
        // Both handlers are dropped without being called.
        connectDone = nullptr;
        receiveDone = nullptr;
    }

    // --- the page's socket ----------------------------------------------------------------------

    static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* self) {
        Impl* impl = static_cast<Impl*>(self);
        if (impl->state != State::Opening) return EM_TRUE;
        if (!impl->waiting.empty()) {
            emscripten_websocket_send_binary(impl->socket, impl->waiting.data(),
                                             static_cast<std::uint32_t>(impl->waiting.size()));
            impl->waiting.clear();
        }
        impl->finishConnect({});
        return EM_TRUE;
    }
    static EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent*, void* self) {
        Impl* impl = static_cast<Impl*>(self);
        // The browser gives no reason; before the open it is a refused or failed handshake.
        if (impl->state == State::Opening) impl->finishConnect(std::make_error_code(std::errc::connection_refused));
        else impl->end(std::make_error_code(std::errc::connection_reset), true);
        return EM_TRUE;
    }
    static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
        Impl* impl = static_cast<Impl*>(self);
        if (impl->state == State::Opening) impl->finishConnect(std::make_error_code(std::errc::connection_refused));
        else impl->end(e->wasClean ? std::error_code() : std::make_error_code(std::errc::connection_reset), false);
        return EM_TRUE;
    }
    static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
        Impl* impl = static_cast<Impl*>(self);
        if (impl->state != State::Open) return EM_TRUE;
        if (e->isText) {  // the servers send binary messages only
            impl->end(std::make_error_code(std::errc::protocol_error), true);
            return EM_TRUE;
        }
        // The page's socket cannot be paused: bytes that wait beyond the bound (a game that takes
        // none, its frames stopped in a hidden tab) end the stream instead of filling memory.
        if (impl->inbox.size() - impl->inboxStart + e->numBytes > kMaxQueuedBytes) {
            impl->end(std::make_error_code(std::errc::no_buffer_space), true);
            return EM_TRUE;
        }
        impl->inbox.insert(impl->inbox.end(), e->data, e->data + e->numBytes);
        if (!impl->delivering) impl->deliver();
        return EM_TRUE;
    }
};

WebSocketTransport::WebSocketTransport() : m(std::make_unique<Impl>()) {}

WebSocketTransport::~WebSocketTransport() { shutdown(); }

std::error_code WebSocketTransport::connect(const std::string&, std::uint16_t, std::chrono::milliseconds) {
    return std::make_error_code(std::errc::operation_would_block);
}

void WebSocketTransport::startConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                                      ConnectHandler done) {
    Impl& impl = *m;
    // Drops an earlier connect's socket, timers and handlers, including a pending receive, so a
    // receive has to be started after this call.
    impl.release();
    impl.inbox.clear();
    impl.inboxStart = 0;
    impl.waiting.clear();
    impl.state = Impl::State::Opening;
    impl.connectDone = std::move(done);
    // A colon in the host marks an IPv6 literal, which needs brackets to keep its colons apart
    // from the port's.
    const bool ipv6 = host.find(':') != std::string::npos;
    const std::string url = std::string(tumblet_page_is_secure() ? "wss://" : "ws://") + (ipv6 ? "[" + host + "]" : host) + ":" +
                            std::to_string(port) + "/";
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    // Only the pointer is stored, so url has to outlive the call that creates the socket.
    attributes.url = url.c_str();
    attributes.protocols = nullptr;
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
        impl.finishLater(std::errc::not_supported);  // no WebSocket here (or a URL the page refuses)
        return;
    }
    impl.socket = socket;
    // Registering after creation misses no event, since the page raises none until this code has
    // returned to it.
    emscripten_websocket_set_onopen_callback(socket, &impl, &Impl::onOpen);
    emscripten_websocket_set_onerror_callback(socket, &impl, &Impl::onError);
    emscripten_websocket_set_onclose_callback(socket, &impl, &Impl::onClose);
    emscripten_websocket_set_onmessage_callback(socket, &impl, &Impl::onMessage);
    impl.connectTimer = emscripten_set_timeout(
        [](void* self) {
            Impl* i = static_cast<Impl*>(self);
            i->connectTimer = 0;
            if (i->state == Impl::State::Opening) i->finishConnect(std::make_error_code(std::errc::timed_out));
        },
        static_cast<double>(timeout.count()), &impl);
}

void WebSocketTransport::receive(std::span<std::uint8_t> buffer, ReceiveHandler done) {
    m->buffer = buffer;
    m->receiveDone = std::move(done);
    // Even bytes that are already queued arrive through a timer, so done does not run inside this
    // call.
    m->scheduleDelivery();
}

std::error_code WebSocketTransport::send(std::span<const std::uint8_t> bytes) {
    switch (m->state) {
    case Impl::State::Opening:
        if (m->waiting.size() + bytes.size() > kMaxQueuedBytes) return std::make_error_code(std::errc::no_buffer_space);
        m->waiting.insert(m->waiting.end(), bytes.begin(), bytes.end());
        return {};
    case Impl::State::Open:
        if (bytes.empty()) return {};
        if (emscripten_websocket_send_binary(m->socket, const_cast<std::uint8_t*>(bytes.data()),
                                             static_cast<std::uint32_t>(bytes.size())) != EMSCRIPTEN_RESULT_SUCCESS)
            return std::make_error_code(std::errc::connection_reset);
        return {};
    default: return std::make_error_code(std::errc::not_connected);
    }
}

void WebSocketTransport::close() {
    if (m->state == Impl::State::Opening) {
        // The connect ends as cancelled, from the page's event loop; a late open is ignored.
        m->end(std::make_error_code(std::errc::operation_canceled), true);
        // The state is already Closed when this timer fires, so finishConnect only passes the
        // error to the connect handler.
        m->finishLater(std::errc::operation_canceled);
    } else if (m->state == Impl::State::Open) {
        m->end(std::make_error_code(std::errc::operation_canceled), true);
    }
}

void WebSocketTransport::shutdown() {
    // Set directly instead of through end, which would schedule a delivery; a pending receive is
    // dropped, not completed.
    m->state = Impl::State::Closed;
    m->release();
}

}  // namespace tumblet
