// The native transport against loopback servers started by each test: a connect to a host that
// never answers ends at the timeout, and a receive completion that throws ends neither the I/O loop
// nor the process.

#include "tests/engine/net/SilentListener.h"

#include "engine/core/Log.h"
#include "engine/net/AsioTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace tumblet::test {
namespace {

using asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Checks the condition about every millisecond, for results that arrive on the transport's I/O
// thread. The condition is tested before the clock, so it runs at least once even with a zero
// timeout. Whatever it reads is written by another thread meanwhile, hence the atomics in the
// tests below.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = 5000ms) {
    const auto end = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Matches a whole line, not a part of one: the expected text must be exactly what was logged.
bool logged(const std::string& line) {
    const auto lines = Log::lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared by the whole process; clearing it means that a line found by logged()
        // was written during the current test.
        Log::setEcho(false);
        Log::clear();
    }
    void TearDown() override { Log::setEcho(true); }
};

TEST_F(TransportTest, AConnectThatIsNeverAnsweredEndsAtTheTimeout) {
    SilentListener silent;
    if (!silent.silent()) GTEST_SKIP() << "this system queues connects beyond a full backlog";
    // Two values show that the wait follows the argument: 150 ms must end between 150 and 1650 ms,
    // 400 ms between 400 and 1900 ms, so a fixed wait of 150 ms would fail the second round.
    for (const auto timeout : {150ms, 400ms}) {
        AsioTransport t;
        const auto start = Clock::now();
        const std::error_code ec = t.connect("127.0.0.1", silent.port(), timeout);
        const auto took = Clock::now() - start;
        EXPECT_EQ(ec, std::errc::timed_out) << ec.message();
        EXPECT_EQ(ec.message(), "Connection timed out");
        EXPECT_GE(took, timeout);
        EXPECT_LT(took, timeout + 1500ms);
        // The transport is usable afterwards: closing and shutting down return at once.
        t.close();
        t.shutdown();
    }
}

TEST_F(TransportTest, ConnectsRefusesAndResolvesWithinTheTimeout) {
    asio::io_context io;
    // Port 0 lets the system pick a free port. Listening is enough for a connect to succeed,
    // because the kernel completes the handshake from the backlog; no accept is needed here.
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    const std::uint16_t open = acceptor.local_endpoint().port();
    // Binding and then closing gives a port that nobody listens on. It is bound while the first
    // acceptor still holds its own port, so the two numbers differ.
    tcp::acceptor closed(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    const std::uint16_t refused = closed.local_endpoint().port();
    closed.close();
    struct Case {
        const char* host;
        std::uint16_t port;
        bool connects;
    } cases[] = {{"127.0.0.1", open, true}, {"localhost", open, true}, {"127.0.0.1", refused, false}};
    for (const Case& c : cases) {
        AsioTransport t;
        const auto start = Clock::now();
        const std::error_code ec = t.connect(c.host, c.port, 3000ms);
        EXPECT_EQ(!ec, c.connects) << c.host << ":" << c.port << " " << ec.message();
        if (!c.connects) { EXPECT_EQ(ec, asio::error::connection_refused) << ec.message(); }
        EXPECT_LT(Clock::now() - start, 2000ms) << "an answer ends the wait, not the timeout";
    }
}

TEST_F(TransportTest, AReceiveHandlerThatThrowsEndsNeitherTheIoLoopNorTheProcess) {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    AsioTransport t;
    ASSERT_FALSE(t.connect("127.0.0.1", acceptor.local_endpoint().port(), 3000ms));
    // The connection already waits in the backlog, so this blocking accept returns although
    // connect ran on the same thread.
    tcp::socket peer = acceptor.accept();

    std::array<std::uint8_t, 16> buffer{};
    std::atomic<int> completions{0};
    auto receiveAndThrow = [&](auto thrower) {
        // The thrower is captured by value because receiveAndThrow has returned by the time the
        // completion runs; the counter outlives both.
        t.receive(buffer, [&, thrower](std::error_code, std::size_t) {
            ++completions;
            thrower();
        });
    };
    const std::uint8_t byte = 7;
    // The two throws cover different cases: an exception with a what() text, which ends up in the
    // log line, and an int, which has none.
    receiveAndThrow([] { throw std::runtime_error("boom"); });
    asio::write(peer, asio::buffer(&byte, 1));
    // Waiting for the line also keeps the receives apart: the next one starts only after this
    // handler has thrown.
    ASSERT_TRUE(eventually([] { return logged("network I/O handler failed: boom"); }));
    receiveAndThrow([] { throw 42; });
    asio::write(peer, asio::buffer(&byte, 1));
    ASSERT_TRUE(eventually([] { return logged("network I/O handler failed: unknown exception"); }));

    // The loop still runs completions, and sends still go through.
    std::atomic<std::size_t> got{0};
    // Zero means not completed yet. An error is stored as 999, so the wait below ends at once and
    // the comparison with 3 fails, instead of running into the timeout.
    t.receive(buffer, [&](std::error_code ec, std::size_t n) { got = ec ? 999 : n; });
    const std::uint8_t three[] = {1, 2, 3};
    asio::write(peer, asio::buffer(three));
    ASSERT_TRUE(eventually([&] { return got != 0; }));
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_FALSE(t.send(std::span<const std::uint8_t>(three)));
    std::array<std::uint8_t, 3> echo{};
    asio::read(peer, asio::buffer(echo));
    EXPECT_EQ(echo[1], 2);
    // Still 2, since the third receive has a handler of its own that does not count.
    EXPECT_EQ(completions, 2);
    t.shutdown();
}

TEST_F(TransportTest, ASendToAPeerThatStopsReadingEndsAtItsDeadlineAndClosesTheConnection) {
    // The peer accepts and reads nothing: once the socket's buffers are full a send cannot finish,
    // and the game's thread must not wait for it for ever.
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    AsioTransport t;
    t.setSendTimeout(300ms);
    ASSERT_FALSE(t.connect("127.0.0.1", acceptor.local_endpoint().port(), 3000ms));
    // The peer has to stay in scope though it is never read from: destroying it would close the
    // connection, and the send would fail for that reason instead of at the deadline.
    tcp::socket peer = acceptor.accept();
    const std::vector<std::uint8_t> chunk(256 * 1024, 0x5A);
    std::error_code ec;
    const auto start = Clock::now();
    int sent = 0;
    // The count includes the send that failed, as the increment runs before the error is tested.
    for (; sent < 4096 && !ec; ++sent) ec = t.send(chunk);  // at most 1 GiB: the buffers fill long before
    const auto took = Clock::now() - start;
    EXPECT_EQ(ec, std::make_error_code(std::errc::timed_out)) << ec.message() << " after " << sent << " sends";
    EXPECT_LT(took, 20s);
    EXPECT_TRUE(logged("network send: no progress for 300 ms; closing the connection"));
    // The connection is closed: the next send fails at once.
    const auto again = Clock::now();
    EXPECT_TRUE(t.send(chunk));
    // The bound lies below the 300 ms send timeout, so a send that waited for its deadline again
    // would fail here.
    EXPECT_LT(Clock::now() - again, 250ms);
    t.shutdown();
}

TEST_F(TransportTest, SendsFromACompletionAreQueuedInOrderWithoutWaiting) {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    AsioTransport t;
    ASSERT_FALSE(t.connect("127.0.0.1", acceptor.local_endpoint().port(), 3000ms));
    tcp::socket peer = acceptor.accept();
    std::array<std::uint8_t, 1> buffer{};
    std::atomic<bool> done{false};
    // A send that waited here for its own completion would block the very thread that has to run
    // it.
    t.receive(buffer, [&](std::error_code, std::size_t) {
        // On the I/O thread: two sends, then one from the game's side is queued behind them.
        for (std::uint8_t b : {std::uint8_t{1}, std::uint8_t{2}}) EXPECT_FALSE(t.send(std::span<const std::uint8_t>(&b, 1)));
        done = true;
    });
    const std::uint8_t poke = 9;
    asio::write(peer, asio::buffer(&poke, 1));
    // The flag is set after both sends have been called, so the byte 3 sent below can only be
    // third in the queue.
    ASSERT_TRUE(eventually([&] { return done.load(); }));
    const std::uint8_t three = 3;
    EXPECT_FALSE(t.send(std::span<const std::uint8_t>(&three, 1)));
    std::array<std::uint8_t, 3> got{};
    // Reads until all three bytes are there; they may arrive in separate pieces.
    asio::read(peer, asio::buffer(got));
    EXPECT_EQ(got, (std::array<std::uint8_t, 3>{1, 2, 3}));
    t.shutdown();
}

}  // namespace
}  // namespace tumblet::test
