#include "engine/net/AsioTransport.h"

#include "engine/core/Log.h"

#include <asio.hpp>

#include <atomic>
#include <deque>
#include <future>
#include <thread>
#include <vector>

namespace tumblet {
namespace {

using asio::ip::tcp;

/// One connect: the timer and the resolver that serve it, and its result, given once.
struct Attempt {
    explicit Attempt(asio::io_context& io) : timer(io), resolver(io) {}
    void finish(std::error_code ec) {
        if (done) return;
        done = true;
        result.set_value(ec);
        timer.cancel();
        resolver.cancel();
    }
    asio::steady_timer timer;
    tcp::resolver resolver;
    std::promise<std::error_code> result;
    bool done = false;  // I/O thread only
};

}  // namespace

struct AsioTransport::Impl {
    asio::io_context io;
    tcp::socket socket{io};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::thread thread;
    std::atomic<bool> stopped{false};
    std::error_code startError;
    std::atomic<std::int64_t> sendTimeoutMs{2000};

    // Sends waiting to be written, oldest first; I/O thread only. The front one is being written.
    struct PendingSend {
        std::vector<std::uint8_t> bytes;
        std::shared_ptr<std::promise<std::error_code>> done;  // null for a send that does not wait
    };
    std::deque<PendingSend> sends;
    std::error_code sendError;  // once a send failed or timed out, every later one fails so

    // I/O thread: queues `bytes` and starts writing if nothing is being written.
    void queueSend(PendingSend s) {
        if (sendError) {
            if (s.done) s.done->set_value(sendError);
            return;
        }
        sends.push_back(std::move(s));
        if (sends.size() == 1) writeFront();
    }
    void writeFront() {
        asio::async_write(socket, asio::buffer(sends.front().bytes), [this](std::error_code ec, std::size_t) {
            PendingSend s = std::move(sends.front());
            sends.pop_front();
            if (ec && !sendError) sendError = ec;
            if (s.done) s.done->set_value(ec);
            if (sendError) {
                // Nothing after a failed write can reach the peer in order.
                for (PendingSend& rest : sends)
                    if (rest.done) rest.done->set_value(sendError);
                sends.clear();
                return;
            }
            if (!sends.empty()) writeFront();
        });
    }

    // Runs the I/O loop until shutdown. A completion that throws is one log line; the loop goes on
    // (asio lets run() be called again after an exception without a restart).
    void run() {
        for (;;) {
            try {
                io.run();
                return;
            } catch (const std::exception& e) { Log::format("network I/O handler failed: {}", e.what()); } catch (...) {
                Log::line("network I/O handler failed: unknown exception");
            }
        }
    }

    void closeSocket() {
        std::error_code ec;
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
    }

    // On the I/O thread: connects to the endpoints of `host`, ending `a` with the result.
    void startConnect(const std::shared_ptr<Attempt>& a, const std::string& host, std::uint16_t port) {
        auto connectTo = [this, a](const auto& endpoints) {
            asio::async_connect(socket, endpoints, [this, a](std::error_code ec, const tcp::endpoint&) {
                if (a->done) return;  // timed out: the socket is closed already
                // A failed socket is closed, so later sends and receives fail at once; a connected
                // one sends afresh.
                if (ec) closeSocket();
                else sendError = {};
                a->finish(ec);
            });
        };
        std::error_code ec;
        const asio::ip::address_v4 address = asio::ip::make_address_v4(host, ec);
        if (!ec) {
            connectTo(std::array<tcp::endpoint, 1>{tcp::endpoint(address, port)});
            return;
        }
        a->resolver.async_resolve(tcp::v4(), host, std::to_string(port), asio::ip::resolver_base::numeric_service,
                                  [a, connectTo](std::error_code ec, tcp::resolver::results_type results) {
                                      if (a->done) return;
                                      if (ec) a->finish(ec);
                                      else connectTo(results);
                                  });
    }
};

AsioTransport::AsioTransport() : m(std::make_unique<Impl>()) {
    try {
        m->thread = std::thread([impl = m.get()] { impl->run(); });
    } catch (const std::system_error& e) {
        m->startError = e.code();
        m->stopped = true;
        Log::format("network I/O thread cannot start: {}", e.what());
    }
}

AsioTransport::~AsioTransport() { shutdown(); }

std::error_code AsioTransport::connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
    if (m->stopped) return m->startError ? m->startError : std::error_code(asio::error::operation_aborted);
    auto a = std::make_shared<Attempt>(m->io);
    std::future<std::error_code> result = a->result.get_future();
    asio::post(m->io, [impl = m.get(), a, host, port, timeout] {
        a->timer.expires_after(timeout);
        a->timer.async_wait([impl, a](std::error_code ec) {
            if (ec || a->done) return;  // cancelled: the attempt ended first
            a->finish(std::make_error_code(std::errc::timed_out));
            impl->closeSocket();  // abandons the connect in progress
        });
        impl->startConnect(a, host, port);
    });
    // The I/O thread ends the attempt by the timeout; the margin only guards against a loop that
    // no longer runs.
    if (result.wait_for(timeout + std::chrono::seconds(2)) != std::future_status::ready)
        return std::make_error_code(std::errc::timed_out);
    return result.get();
}

void AsioTransport::receive(std::span<std::uint8_t> buffer, ReceiveHandler done) {
    asio::dispatch(m->io, [impl = m.get(), buffer, done = std::move(done)]() mutable {
        impl->socket.async_receive(asio::buffer(buffer.data(), buffer.size()),
                                   [done = std::move(done)](std::error_code ec, std::size_t n) { done(ec, n); });
    });
}

std::error_code AsioTransport::send(std::span<const std::uint8_t> bytes) {
    if (m->io.get_executor().running_in_this_thread()) {
        // A completion cannot wait for its own thread: queued, its failure shows in later sends.
        if (m->sendError) return m->sendError;
        m->queueSend({std::vector<std::uint8_t>(bytes.begin(), bytes.end()), nullptr});
        return {};
    }
    if (m->stopped) return m->startError ? m->startError : std::error_code(asio::error::operation_aborted);
    auto done = std::make_shared<std::promise<std::error_code>>();
    auto result = done->get_future();
    // The bytes are copied: the caller's buffer may be gone when a timed-out write ends.
    asio::post(m->io, [impl = m.get(), copy = std::vector<std::uint8_t>(bytes.begin(), bytes.end()), done]() mutable {
        impl->queueSend({std::move(copy), done});
    });
    if (result.wait_for(sendTimeout()) == std::future_status::ready) {
        try {
            return result.get();
        } catch (const std::future_error&) {  // the I/O side stopped with the send still queued
            return asio::error::operation_aborted;
        }
    }
    // The peer does not take our bytes: the connection is closed, which ends the write.
    Log::format("network send: no progress for {} ms; closing the connection", sendTimeout().count());
    close();
    return std::make_error_code(std::errc::timed_out);
}

std::error_code AsioTransport::startError() const { return m->startError; }

void AsioTransport::setSendTimeout(std::chrono::milliseconds timeout) { m->sendTimeoutMs = timeout.count(); }

std::chrono::milliseconds AsioTransport::sendTimeout() const { return std::chrono::milliseconds(m->sendTimeoutMs.load()); }

asio::io_context& AsioTransport::context() { return m->io; }

void AsioTransport::close() {
    asio::dispatch(m->io, [impl = m.get()] { impl->closeSocket(); });
}

void AsioTransport::shutdown() {
    if (m->stopped.exchange(true)) return;
    close();
    m->work.reset();
    if (m->thread.joinable()) m->thread.join();
}

}  // namespace tumblet
