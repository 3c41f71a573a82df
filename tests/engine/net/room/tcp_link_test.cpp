// TcpLink over loopback: the bytes a peer writes in one go, larger than the link's read buffer,
// all arrive in order; what is sent while the peer does not read (more than the socket takes)
// gathers and all goes out in order once it reads, with every byte counted as sent; and a
// peer that closes ends the link once.

#include "engine/net/room/TcpLink.h"

#include <gtest/gtest.h>
#include <asio.hpp>

#include <chrono>
#include <future>
#include <thread>

namespace tumblet::test {
namespace {

using namespace std::chrono_literals;

struct Recorder : room::ByteLink::Receiver {
    std::vector<std::uint8_t> received;
    std::size_t sent = 0;
    std::vector<std::string> ended;
    void linkReceived(std::span<const std::uint8_t> bytes) override {
        received.insert(received.end(), bytes.begin(), bytes.end());
    }
    void linkSent(std::size_t n) override { sent += n; }
    void linkEnded(std::string_view reason) override { ended.emplace_back(reason); }
};

/// Bytes that show their own order: byte i is a hash of i.
std::vector<std::uint8_t> pattern(std::size_t n, std::size_t from = 0) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(((from + i) * 2654435761u) >> 13);
    return out;
}

/// A TcpLink served by an io_context on a thread of its own, and the peer's blocking socket.
class LinkPair {
public:
    LinkPair() : m_peer(m_peerIo) {
        asio::ip::tcp::acceptor acceptor(m_io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        m_peer.connect(acceptor.local_endpoint());
        link = std::make_shared<room::TcpLink>(acceptor.accept());
        m_thread = std::thread([this] { m_io.run_for(30s); });
        onLinkThread([this] { link->start(recorder); });
    }
    ~LinkPair() {
        onLinkThread([this] { link->close(); });
        m_work.reset();
        m_thread.join();
        // A socket goes before its io_context: the link is let go here, not after the members.
        link.reset();
    }
    /// Runs `f` on the link's thread and waits for it.
    template <typename F>
    std::invoke_result_t<F> onLinkThread(F f) {
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto done = task.get_future();
        asio::post(m_io, [&task] { task(); });
        return done.get();
    }
    bool waitUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!onLinkThread(done)) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    asio::ip::tcp::socket& peer() { return m_peer; }

    std::shared_ptr<room::TcpLink> link;
    Recorder recorder;

private:
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work = asio::make_work_guard(m_io);
    asio::io_context m_peerIo;
    asio::ip::tcp::socket m_peer;
    std::thread m_thread;
};

TEST(TcpLink, ABurstLargerThanItsReadBufferArrivesWholeAndInOrder) {
    LinkPair pair;
    const std::vector<std::uint8_t> burst = pattern(300 * 1024);
    asio::write(pair.peer(), asio::buffer(burst));
    ASSERT_TRUE(pair.waitUntil([&] { return pair.recorder.received.size() >= burst.size(); }));
    EXPECT_EQ(pair.recorder.received, burst);
    // Then a trickle, after the link has gone back to waiting for the socket.
    const std::vector<std::uint8_t> more = pattern(10, burst.size());
    std::this_thread::sleep_for(20ms);
    asio::write(pair.peer(), asio::buffer(more));
    ASSERT_TRUE(pair.waitUntil([&] { return pair.recorder.received.size() == burst.size() + more.size(); }));
    EXPECT_TRUE(std::equal(more.begin(), more.end(), pair.recorder.received.end() - 10));
}

TEST(TcpLink, WhatIsSentWhileThePeerDoesNotReadGoesOutInOrderOnceItReads) {
    LinkPair pair;
    // Many blocks, far more than the socket's buffers hold, some shared and some copied, sent in
    // several turns of the loop while the peer reads nothing.
    constexpr std::size_t kTotal = 16 * 1024 * 1024;
    std::size_t queued = 0;
    while (queued < kTotal) {
        pair.onLinkThread([&] {
            for (int i = 0; i < 64 && queued < kTotal; ++i) {
                const std::size_t n = 1 + (queued * 7919) % 9000;
                std::vector<std::uint8_t> block = pattern(n, queued);
                if (i % 2) {
                    pair.link->send(std::make_shared<const std::vector<std::uint8_t>>(std::move(block)));
                } else {
                    pair.link->sendCopy(block);
                }
                queued += n;
            }
        });
    }
    EXPECT_LT(pair.onLinkThread([&] { return pair.recorder.sent; }), queued) << "the socket took it all: no write waited";
    std::vector<std::uint8_t> got(queued);
    asio::read(pair.peer(), asio::buffer(got));
    EXPECT_TRUE(got == pattern(queued)) << "the bytes arrived out of order";
    EXPECT_TRUE(pair.waitUntil([&] { return pair.recorder.sent == queued; }))
        << pair.onLinkThread([&] { return pair.recorder.sent; });
    EXPECT_TRUE(pair.onLinkThread([&] { return pair.recorder.ended.empty(); }));
}

TEST(TcpLink, APeerThatClosesEndsTheLinkOnce) {
    LinkPair pair;
    asio::write(pair.peer(), asio::buffer(pattern(100)));
    pair.peer().close();
    ASSERT_TRUE(pair.waitUntil([&] { return !pair.recorder.ended.empty(); }));
    EXPECT_EQ(pair.onLinkThread([&] { return pair.recorder.ended; }), std::vector<std::string>{"disconnected"});
    EXPECT_EQ(pair.onLinkThread([&] { return pair.recorder.received.size(); }), 100u);
}

}  // namespace
}  // namespace tumblet::test
