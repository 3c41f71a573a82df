#pragma once
// A byte-stream connection to a server, as the game's network clients use it: connect with a
// timeout, one asynchronous receive at a time whose completion runs on the transport's I/O side,
// a blocking send, and close. Clients talk to the network only through this interface, so that a
// platform can supply its own form (WebSockets in a browser) and a test its own.
//
// Natively the form is AsioTransport: standalone asio with one I/O thread.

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

    virtual ~Transport() = default;
    /// Connects to host:port, blocking the caller until the connect succeeds, fails, or `timeout`
    /// has passed (then std::errc::timed_out, and the attempt is abandoned).
    virtual std::error_code connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) = 0;
    /// Starts receiving up to buffer.size() bytes into `buffer`; `done` runs on the I/O side. The
    /// buffer must stay alive until then. At most one receive may be pending. An exception that
    /// escapes `done` is logged in one line and ends neither the I/O side nor the process.
    virtual void receive(std::span<std::uint8_t> buffer, ReceiveHandler done) = 0;
    /// Sends every byte, blocking the caller until they are sent or the send fails.
    virtual std::error_code send(std::span<const std::uint8_t> bytes) = 0;
    /// Closes the connection; a pending receive completes with an error. May run on any thread.
    virtual void close() = 0;
    /// Closes and stops the I/O side: no completion runs after this returns. Not from a completion.
    virtual void shutdown() = 0;

    /// The form of this build (asio natively).
    static std::unique_ptr<Transport> makeDefault();
};

} // namespace tumblet
