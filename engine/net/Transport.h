#pragma once
// A byte-stream connection to a server, as the game's network clients use it: connect with a
// timeout, one asynchronous receive at a time whose completion runs on the transport's I/O side,
// a blocking send, and close. Clients talk to the network only through this interface, so that a
// platform can supply its own form (WebSockets in a browser) and a test its own.
//
// The build chooses the form (TransportNative.cpp, TransportWeb.cpp): natively AsioTransport,
// standalone asio with one I/O thread; in the browser WebSocketTransport, binary WebSocket messages
// carrying the same byte stream, whose completions run on the game's own thread from the page's
// event loop. Clients connect through startConnect, which serves both: natively its completion runs
// before it returns, in the browser once the socket has opened (the page gets control back first).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <system_error>

namespace tumblet {

class Transport {
public:
    /// Completion of a receive: the error (none on success) and the number of bytes received.
    using ReceiveHandler = std::function<void(std::error_code, std::size_t)>;
    /// Completion of a connect: the error (none on success).
    using ConnectHandler = std::function<void(std::error_code)>;

    virtual ~Transport() = default;
    /// Connects to host:port, blocking the caller until the connect succeeds, fails, or `timeout`
    /// has passed (then std::errc::timed_out, and the attempt is abandoned).
    /// A form that cannot wait (the browser's) returns std::errc::operation_would_block.
    virtual std::error_code connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) = 0;
    /// Connects like connect() and hands the result to `done`, exactly once: before this returns
    /// where the form can wait (this default, on the caller's thread), else later on the I/O side.
    /// `done` may start a receive; it must not destroy the transport.
    virtual void startConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                              ConnectHandler done) {
        done(connect(host, port, timeout));
    }
    /// Starts receiving up to buffer.size() bytes into `buffer`; `done` runs on the I/O side. The
    /// buffer must stay alive until then. At most one receive may be pending. An exception that
    /// escapes `done` is logged in one line and ends neither the I/O side nor the process.
    virtual void receive(std::span<std::uint8_t> buffer, ReceiveHandler done) = 0;
    /// Sends every byte, blocking the caller until they are sent or the send fails. (The browser's
    /// form hands them to the page's socket and returns; bytes sent while it still opens wait for
    /// the open.)
    virtual std::error_code send(std::span<const std::uint8_t> bytes) = 0;
    /// Closes the connection; a pending receive completes with an error. May run on any thread.
    virtual void close() = 0;
    /// Closes and stops the I/O side: no completion runs after this returns. Not from a completion.
    virtual void shutdown() = 0;

    /// The form of this build (asio natively, WebSocket in the browser).
    static std::unique_ptr<Transport> makeDefault();
    /// Whether makeDefault()'s form speaks WebSocket: clients then connect to the server's
    /// WebSocket port (the settings' "wsPort") instead of its TCP port.
    static bool usesWebSocket();
};

}  // namespace tumblet
