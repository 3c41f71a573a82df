#pragma once
// A transport whose connect ends only when the test says so, as the browser's ends once the page's
// socket has opened: startConnect returns at once, and finish() makes the real (asio) connect on
// the test's thread and hands its result to the client. Everything else is the native transport's.

#include "engine/net/AsioTransport.h"

#include <optional>

namespace tumblet::test {

class DeferredTransport final : public Transport {
public:
    std::error_code connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) override {
        return m_inner.connect(host, port, timeout);
    }
    void startConnect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout,
                      ConnectHandler done) override {
        m_pending = Pending{host, port, timeout, std::move(done)};
    }
    void receive(std::span<std::uint8_t> buffer, ReceiveHandler done) override { m_inner.receive(buffer, std::move(done)); }
    std::error_code send(std::span<const std::uint8_t> bytes) override { return m_inner.send(bytes); }
    void close() override { m_inner.close(); }
    void shutdown() override {
        m_pending.reset();
        m_inner.shutdown();
    }

    bool connecting() const { return m_pending.has_value(); }
    /// Ends the connect that startConnect began.
    void finish() {
        Pending p = std::move(*m_pending);
        m_pending.reset();
        p.done(m_inner.connect(p.host, p.port, p.timeout));
    }

private:
    struct Pending {
        std::string host;
        std::uint16_t port;
        std::chrono::milliseconds timeout;
        ConnectHandler done;
    };
    AsioTransport m_inner;
    std::optional<Pending> m_pending;
};

}  // namespace tumblet::test
