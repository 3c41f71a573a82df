#pragma once
// The native transport, on standalone asio: one io_context run by one I/O thread that owns the
// socket; connects and sends are handed to that thread and waited for, each for a bounded time.
// The thread outlives any exception that a completion throws (logged as "network I/O handler
// failed: <what>"). If the thread cannot start, every connect and send fails with that error and
// nothing waits for it.
//
// Sends are written in order by the I/O thread from copies of their bytes. A send from another
// thread waits for its bytes to be written at most sendTimeout() (a peer that stops reading fills
// the socket's buffers): then the connection is closed, the send fails with timed_out, and so does
// every later one. A send from the I/O thread itself (a completion) never waits: its bytes are
// queued behind the others.

#include "engine/net/Transport.h"

#include <memory>

namespace asio {
class io_context;
}

namespace tumblet {

class AsioTransport final : public Transport {
public:
    AsioTransport();
    ~AsioTransport() override;

    std::error_code connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) override;
    void receive(std::span<std::uint8_t> buffer, ReceiveHandler done) override;
    std::error_code send(std::span<const std::uint8_t> bytes) override;
    void close() override;
    void shutdown() override;

    /// The I/O thread's context: work posted to it runs on the I/O thread (the embedded room
    /// server is served there).
    asio::io_context& context();
    /// Why the I/O thread could not start (none when it runs).
    std::error_code startError() const;

    /// How long a send may wait for its bytes to be written. Default 2 s.
    void setSendTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds sendTimeout() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace tumblet
