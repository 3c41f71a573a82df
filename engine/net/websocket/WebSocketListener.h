#pragma once
// WebSocketListener: a server's WebSocket port. It accepts WebSocket connections (any request
// path, no subprotocol) and hands each one, once its handshake is done, to the server as a
// ByteLink: every binary message the peer sends carries the next bytes of the same byte stream
// that a TCP client sends, and the blocks the server sends go out as binary messages. A text
// message ends the link. A browser can thus speak a server's frame protocol unchanged.
//
// The WebSocket library (Boost.Beast) runs on Boost.Asio, not on the standalone asio that the
// servers use, so the listener runs its own I/O thread with a Boost.Asio io_context. Its links
// hand everything over by posting: bytes received are posted to the server's thread (the owner)
// and read from there, one message at a time; sends and closes are posted to the listener's
// thread. Every ByteLink member and receiver hook is thus on the owner's thread, as ByteLink
// promises, and the server needs no locks. The two asio libraries cannot be included in one
// source file, so the owner is given as a function that posts to it (see postTo()).

#include "engine/net/room/ByteLink.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace tumblet::websocket {

class WebSocketListener {
public:
    struct Options {
        std::string host = "127.0.0.1";  ///< address to listen on (loopback by default)
        std::uint16_t port = 0;          ///< 0: the system picks one (see port())
        /// Largest message a peer may send; a larger one ends its link.
        std::size_t maxMessageBytes = 64 * 1024;
        /// Longest the opening handshake may take (and the closing one, when the link ends).
        std::chrono::milliseconds handshakeTimeout{5000};
        /// A link that receives nothing for this long ends ("idle"). Halfway through the listener
        /// pings the peer, and a live peer's pong counts, so only a peer that is gone or does not
        /// read is dropped.
        std::chrono::milliseconds idleTimeout{30000};
        /// Longest a link's connection stays open once the link ends: a peer that does not read
        /// cannot take the close frame, and the connection is cut.
        std::chrono::milliseconds closeTimeout{2000};
        /// Connections open at most (each may hold a message of up to maxMessageBytes being
        /// received); one more is closed at once.
        std::size_t maxConnections = 1000;
        /// Where the listener's own lines go (a failed handshake; standard error when empty).
        std::function<void(std::string_view)> log;
    };
    /// Runs on the owner's thread for each connection whose handshake succeeded.
    using Accepted = std::function<void(std::shared_ptr<room::ByteLink>)>;
    /// Runs a function later on the owner's thread, from any thread (thread-safe): for an asio
    /// io_context, `[&io](auto f) { asio::post(io, std::move(f)); }`.
    using Post = std::function<void(std::function<void()>)>;

    /// `toOwner` posts to the thread of the server that the links are handed to.
    WebSocketListener(Post toOwner, Options options);
    /// Stops (see stop()).
    ~WebSocketListener();
    WebSocketListener(const WebSocketListener&) = delete;
    WebSocketListener& operator=(const WebSocketListener&) = delete;

    /// Binds, starts the listener's thread and accepts; `accepted` gets each new link. An error
    /// (the port is taken, a bad address) leaves the listener stopped.
    std::error_code listen(Accepted accepted);
    /// The port listened on (after a successful listen()).
    std::uint16_t port() const;
    /// Connections whose socket is open now, handshakes under way included (from any thread).
    std::size_t openConnections() const;
    /// Closes the port and every link's connection and joins the listener's thread. Call it from
    /// the owner's thread (or when the owner is not running), after the server has closed its
    /// links. Links still held keep working as closed links.
    void stop();

    struct Impl;

private:
    std::shared_ptr<Impl> m;
};

}  // namespace tumblet::websocket
