/*
 * Runs a TCP socket on one private I/O thread and offers it through blocking connect and send
 * calls and a callback-based receive. Work from other threads is queued to that thread, which
 * alone touches the socket, so no lock guards it. Shutdown closes the socket, lets the queued
 * handlers finish and joins the thread; connect and send then return operation_aborted.
 */
#include "game/net/NetTransport.h"

#include <asio.hpp>

#include <future>
#include <thread>

namespace tumblet::net {
namespace {

class AsioTransport final : public NetTransport {
public:
    // The work guard keeps run() from returning while nothing is queued. It is declared before
    // m_thread, and so are the context and the socket, because the thread starts during
    // construction and needs all three.
    AsioTransport() : m_work(asio::make_work_guard(m_io)), m_thread([this] { m_io.run(); }) {}

    ~AsioTransport() override { shutdown(); }

    std::error_code connect(const std::string& host, std::uint16_t port) override {
        // Resolving and connecting block the I/O thread, so a close() from another thread takes
        // effect only after this attempt ends.
        return onIoThread([&]() -> std::error_code {
            std::error_code ec;
            asio::ip::tcp::resolver resolver(m_io);
            const auto endpoints = resolver.resolve(asio::ip::tcp::v4(), host, std::to_string(port),
                                                    asio::ip::resolver_base::numeric_service, ec);
            if (ec) return ec;
            asio::connect(m_socket, endpoints, ec);
            return ec;
        });
    }

    void receive(std::span<std::uint8_t> buffer, ReceiveHandler done) override {
        // Only the span is captured, so the caller must keep the buffer alive until done runs.
        // That happens on the I/O thread, once per call, with whatever number of bytes arrived.
        asio::dispatch(m_io, [this, buffer, done = std::move(done)]() mutable {
            m_socket.async_receive(asio::buffer(buffer.data(), buffer.size()),
                                   [done = std::move(done)](std::error_code ec, std::size_t n) { done(ec, n); });
        });
    }

    std::error_code send(std::span<const std::uint8_t> bytes) override {
        // A receive handler may send from the I/O thread itself. Waiting on a future there would
        // block the one thread able to complete it, so the write is done directly.
        if (m_io.get_executor().running_in_this_thread()) {
            std::error_code ec;
            asio::write(m_socket, asio::buffer(bytes.data(), bytes.size()), ec);
            return ec;
        }
        if (m_stopped) return asio::error::operation_aborted;
        auto done = std::make_shared<std::promise<std::error_code>>();
        auto result = done->get_future();
        // The bytes are not copied; the caller's wait in get() keeps them valid until the write
        // completes. The promise is shared so that the handler still owns it when the caller
        // wakes.
        asio::post(m_io, [this, bytes, done] {
            asio::async_write(m_socket, asio::buffer(bytes.data(), bytes.size()),
                              [done](std::error_code ec, std::size_t) { done->set_value(ec); });
        });
        return result.get();
    }

    void close() override {
        asio::dispatch(m_io, [this] {
            std::error_code ec;
            m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
            m_socket.close(ec);
        });
    }

    void shutdown() override {
        if (m_stopped) return;
        close();
        // Without this release run() would never return and the join would hang. Closing first
        // makes a pending receive complete with an error.
        m_work.reset();
        if (m_thread.joinable()) m_thread.join();
        m_stopped = true;
    }

private:
    // Runs fn on the I/O thread and waits for its result.
    template <typename Fn>
    std::error_code onIoThread(Fn fn) {
        // Must not be called on the I/O thread, which would then wait for a task queued behind
        // itself.
        if (m_stopped) return asio::error::operation_aborted;
        std::packaged_task<std::error_code()> task(std::move(fn));
        auto result = task.get_future();
        asio::post(m_io, [&task] { task(); });
        return result.get();
    }

    asio::io_context m_io;
    asio::ip::tcp::socket m_socket{m_io};
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
    bool m_stopped = false;
};

} // namespace

std::unique_ptr<NetTransport> makeAsioTransport() { return std::make_unique<AsioTransport>(); }

} // namespace tumblet::net
