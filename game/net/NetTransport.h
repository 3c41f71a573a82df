#pragma once
// The message client's I/O: one TCP connection with a blocking connect, one asynchronous receive
// at a time whose completion runs on an I/O thread, and a blocking send. The client talks to the
// network only through this interface, so another platform (or a test) can supply its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <system_error>

namespace tumblet::net {

class NetTransport {
public:
    /// Completion of a receive: the error (none on success) and the number of bytes received.
    using ReceiveHandler = std::function<void(std::error_code, std::size_t)>;

    virtual ~NetTransport() = default;
    /// Connects to host:port, blocking the caller until the connect succeeds or fails.
    virtual std::error_code connect(const std::string& host, std::uint16_t port) = 0;
    /// Starts receiving up to buffer.size() bytes into `buffer`; `done` runs on the I/O thread. The
    /// buffer must stay alive until then. At most one receive may be pending.
    virtual void receive(std::span<std::uint8_t> buffer, ReceiveHandler done) = 0;
    /// Sends every byte, blocking the caller until they are sent or the send fails.
    virtual std::error_code send(std::span<const std::uint8_t> bytes) = 0;
    /// Closes the connection; a pending receive completes with an error. May run on any thread.
    virtual void close() = 0;
    /// Closes and stops the I/O thread: no completion runs after this returns. Not on the I/O thread.
    virtual void shutdown() = 0;
};

/// The transport on standalone asio: one io_context run by one I/O thread that owns the socket;
/// connects and sends are handed to that thread and waited for.
std::unique_ptr<NetTransport> makeAsioTransport();

} // namespace tumblet::net
