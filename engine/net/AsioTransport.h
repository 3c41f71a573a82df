#pragma once
// The native transport, on standalone asio: one io_context run by one I/O thread that owns the
// socket; connects and sends are handed to that thread and waited for. The thread outlives any
// exception that a completion throws (logged as "network I/O handler failed: <what>"). If the
// thread cannot start, every connect fails with that error and nothing waits for it.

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

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace tumblet
