// The message client against a server that each test starts on loopback at an OS-picked port.

#include "tests/engine/net/DeferredTransport.h"
#include "tests/engine/net/SilentListener.h"

#include "engine/core/Log.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/codec/Payload.h"
#include "game/net/NetSettings.h"
#include "game/net/NetWork.h"

#include <gtest/gtest.h>
#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace tumblet::net;
using tumblet::Log;
using Bytes = std::vector<std::uint8_t>;
using asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// Exercises NetWork over real loopback sockets, with the test playing the server. The fixture's
// acceptor listens before the client is built, so a client can connect in its constructor and the
// test picks up the other end with accept() afterwards. Bytes written to that end come out as
// records in smlist, while connection results show up in the log and in fault(). Since receiving
// runs beside the test thread, expected effects are polled for with a deadline, and effects that
// must not happen are checked after a short sleep. The settings parser is tested separately,
// without a socket.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        // The deadline is looked at after a failed check, so the predicate runs at least once and
        // a result that arrives late but before this line still counts.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Counts lines equal to the whole text, not lines containing it; checks on a message with a
// varying error text after it use starts_with instead.
std::size_t logCount(std::string_view line) {
    const auto lines = Log::lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), std::string(line)));
}

// Counts the receives the client starts, on top of the real transport.
class CountingTransport : public tumblet::Transport {
public:
    // The counter is held by reference and must outlive the client that owns this transport, so
    // tests declare it before the NetWork.
    explicit CountingTransport(std::atomic<int>& receives) : m_inner(makeDefault()), m_receives(receives) {}
    std::error_code connect(const std::string& h, std::uint16_t p, std::chrono::milliseconds t) override {
        return m_inner->connect(h, p, t);
    }
    void receive(std::span<std::uint8_t> b, ReceiveHandler d) override {
        // Counted before forwarding, so the number already includes this receive when its handler
        // runs.
        ++m_receives;
        m_inner->receive(b, std::move(d));
    }
    std::error_code send(std::span<const std::uint8_t> b) override { return m_inner->send(b); }
    void close() override { m_inner->close(); }
    void shutdown() override { m_inner->shutdown(); }

private:
    std::unique_ptr<tumblet::Transport> m_inner;
    std::atomic<int>& m_receives;
};

class NetWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        // Tests count log lines exactly, so lines left by an earlier test would spoil the numbers.
        Log::clear();
    }

    // Reads the port the system picked, which needs an open acceptor: a test that closes it must
    // take its settings first.
    NetSettings settings() const { return {"127.0.0.1", acceptor.local_endpoint().port()}; }

    // The server side of the client's connection.
    // The server side of the client's connection (a closed socket if none comes within 5 s).
    tcp::socket accept() {
        // Polling a non-blocking acceptor puts a bound on the wait; a blocking accept would hang
        // the run if the client never connected.
        acceptor.non_blocking(true);
        std::error_code ec;
        for (int i = 0; i < 5000; ++i) {
            tcp::socket peer = acceptor.accept(ec);
            if (!ec) {
                // Later reads and writes on this socket are meant to wait until all their bytes
                // are through, so it is put in blocking mode.
                peer.non_blocking(false);
                // Without this, small sends could be held back and merged, and the split-frame
                // test relies on its pieces leaving separately.
                peer.set_option(tcp::no_delay(true));
                return peer;
            }
            std::this_thread::sleep_for(1ms);
        }
        // Records the failure without ending the test, which goes on with the closed socket
        // returned below.
        ADD_FAILURE() << "no connection";
        return tcp::socket(io);
    }

    static void send(tcp::socket& peer, const Bytes& bytes) { asio::write(peer, asio::buffer(bytes)); }

    static Bytes concat(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    // Must stay above the acceptor, which is built on it and has to be destroyed before it.
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
};

}  // namespace

TEST_F(NetWorkTest, ConnectsAndQueuesTwoFramesOfOneReceiveInOrder) {
    NetWork nw(settings());
    tcp::socket peer = accept();
    EXPECT_EQ(logCount("连接成功"), 1u);
    // One write for both frames, so the client can find two complete frames in a single receive
    // and has to decode past the first.
    send(peer, concat({frameBytes(1, 10, 100, std::string("first")), frameBytes(2, 20, 200, {})}));
    ASSERT_TRUE(eventually([&] { return nw.smlist.size() == 2; }));
    auto a = nw.smlist.takeFirst();
    auto b = nw.smlist.takeFirst();
    EXPECT_EQ(a->type, 1);
    EXPECT_EQ(a->are, 10);
    EXPECT_EQ(a->GetMessage<std::string>(), "first");
    EXPECT_EQ(b->command, 200);
    EXPECT_FALSE(b->message.has_value());
    // A payload is logged by the decoder and again when queued; none is logged as null.
    EXPECT_EQ(logCount("first"), 2u);
    EXPECT_EQ(logCount("null"), 1u);
}

TEST_F(NetWorkTest, FrameSplitAcrossThreeSendsIsQueuedWithItsLastByte) {
    std::atomic<int> receives{0};
    NetWork nw(settings(), std::make_unique<CountingTransport>(receives));
    tcp::socket peer = accept();
    const Bytes frame = frameBytes(7, -1, -2, std::vector<std::int32_t>(300, 5));  // > 1024 bytes
    ASSERT_GT(frame.size(), 1024u);
    // The frame is cut into a first third, the rest without its last byte, and that last byte.
    const std::size_t third = frame.size() / 3;
    send(peer, Bytes(frame.begin(), frame.begin() + third));
    // A second receive starts after the first has delivered data, so the first piece was taken in
    // alone before the next is sent.
    ASSERT_TRUE(eventually([&] { return receives >= 2; }));
    send(peer, Bytes(frame.begin() + third, frame.end() - 1));
    // Nothing observable marks the absence of a record, so the client gets a fixed time to take in
    // the second piece.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(nw.smlist.empty());
    send(peer, Bytes(frame.end() - 1, frame.end()));
    ASSERT_TRUE(eventually([&] { return nw.smlist.size() == 1; }));
    auto r = nw.smlist.takeFirst();
    EXPECT_EQ(r->are, -1);
    EXPECT_EQ(r->command, -2);
    EXPECT_EQ(r->GetMessage<std::vector<std::int32_t>>()->size(), 300u);
}

TEST_F(NetWorkTest, ServerCloseIsLoggedOnceAndEndsReceiving) {
    std::atomic<int> receives{0};
    NetWork nw(settings(), std::make_unique<CountingTransport>(receives));
    {
        tcp::socket peer = accept();
        send(peer, frameBytes(1, 0, 0, {}));
        // Waits for the record before the block ends, because leaving the block destroys the peer
        // socket and so closes the connection.
        ASSERT_TRUE(eventually([&] { return nw.smlist.size() == 1; }));
    }
    ASSERT_TRUE(eventually([&] { return logCount("远程服务器主动断开连接") == 1; }));
    const int after = receives;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(receives, after);
    EXPECT_EQ(after, 2);  // the first receive and the one after the frame; none after the close
    EXPECT_EQ(logCount("远程服务器主动断开连接"), 1u);
    EXPECT_EQ(nw.smlist.size(), 1u);  // records already queued stay
    EXPECT_EQ(nw.fault(), NetWork::Fault::Lost);
    // Sending now fails and is logged, without reconnecting; the fault stays the lost connection.
    nw.write(1, 2, 3);
    // The error text is the system's for a closed descriptor, which shows that the client had
    // closed its own socket after the server left.
    EXPECT_EQ(logCount("网络错误，请重新登陆Bad file descriptor"), 1u);
    EXPECT_EQ(nw.fault(), NetWork::Fault::Lost);
}

TEST_F(NetWorkTest, MalformedFrameDropsTheConnectionAfterTheGoodOnes) {
    NetWork nw(settings());
    tcp::socket peer = accept();
    // The second part starts with a length field of FF FF FF FF, which is -1 as a signed number
    // and 4294967295 as an unsigned one. The frame before it is intact and must still be queued.
    send(peer, concat({frameBytes(1, 0, 0, {}), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0}}));
    ASSERT_TRUE(eventually([&] { return logCount("远程服务器主动断开连接") == 1; }));
    EXPECT_EQ(nw.smlist.size(), 1u);
    std::error_code ec;
    std::uint8_t byte;
    peer.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_EQ(ec, asio::error::eof);  // the client closed its end
}

TEST_F(NetWorkTest, WriteSendsOneFrame) {
    NetWork nw(settings());
    tcp::socket peer = accept();
    nw.write(1, 2, 3);
    EXPECT_EQ(nw.fault(), NetWork::Fault::None);
    nw.write(9, -5, 6, List<std::string>{"a", "b"});
    // 13 bytes are a 4-byte length and the 9 bytes it counts: 1 for type, 4 for are, 4 for
    // command, low byte first. They are spelled out below so that the layout is checked
    // independently of frameBytes.
    Bytes got(13);
    asio::read(peer, asio::buffer(got));
    EXPECT_EQ(got, (Bytes{9, 0, 0, 0, 1, 2, 0, 0, 0, 3, 0, 0, 0}));
    const Bytes second = frameBytes(9, -5, 6, List<std::string>{"a", "b"});
    // Reading exactly the second frame's size works even if both frames arrived together, since
    // the first read took just its own 13 bytes.
    got.resize(second.size());
    asio::read(peer, asio::buffer(got));
    EXPECT_EQ(got, second);
}

TEST_F(NetWorkTest, NoServerListeningLogsTheConnectErrorAndEachSend) {
    const NetSettings s = settings();
    // With the listener gone the system refuses the connect at once, so the constructor returns
    // with the error already logged.
    acceptor.close();
    NetWork nw(s);
    EXPECT_EQ(logCount("Connection refused"), 1u);
    EXPECT_EQ(logCount("连接成功"), 0u);
    EXPECT_EQ(nw.fault(), NetWork::Fault::Connect);
    nw.write(1, 2, 3);
    nw.write(1, 2, 3, std::string("x"));
    const auto lines = Log::lines();
    // One line for each of the two writes, with and without a payload; the prefix is matched
    // because the error text follows it.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("网络错误，请重新登陆"); }), 2);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(nw.smlist.empty());
}

// A host that never answers (a filtered one): the connect gives up at the settings' timeout instead
// of blocking the frame for the system's, and the client stays idle as after any failed connect.
TEST_F(NetWorkTest, AConnectThatEndsAfterTheConstructorConnectsReceivesAndFailsAsABlockingOne) {
    // The browser's transport: the client exists before its socket has opened.
    auto opening = std::make_unique<tumblet::test::DeferredTransport>();
    // Ownership moves into the client on the next line; this reference is how the test still
    // reaches the transport to end the connect.
    tumblet::test::DeferredTransport& t = *opening;
    NetWork nw(settings(), std::move(opening));
    EXPECT_EQ(logCount("连接成功"), 0u);
    t.finish();
    // Accepting comes after finish(), as the connect is held back until then.
    tcp::socket peer = accept();
    EXPECT_EQ(logCount("连接成功"), 1u);
    send(peer, frameBytes(3, 30, 300, std::string("late")));
    ASSERT_TRUE(eventually([&] { return nw.smlist.size() == 1; }));
    EXPECT_EQ(nw.smlist.takeFirst()->GetMessage<std::string>(), "late");

    NetSettings nobody = settings();
    // Closes the listener, not the connection accepted above, so the first client stays connected
    // while the second is refused.
    acceptor.close();
    auto refused = std::make_unique<tumblet::test::DeferredTransport>();
    tumblet::test::DeferredTransport& r = *refused;
    NetWork idle(nobody, std::move(refused));
    r.finish();
    EXPECT_EQ(logCount("Connection refused"), 1u);
    // Still the one success of the first client; the refused connect added none.
    EXPECT_EQ(logCount("连接成功"), 1u);
}

TEST_F(NetWorkTest, ConnectGivesUpAtTheTimeoutOfTheSettingsAndLogsTheError) {
    tumblet::test::SilentListener silent;
    if (!silent.silent()) GTEST_SKIP() << "this system queues connects beyond a full backlog";
    NetSettings s{"127.0.0.1", silent.port()};
    // Well below the default of 3000 ms, so the upper limit of 2000 ms checked below also proves
    // that this value was used and not the default.
    s.connectTimeout = 250ms;
    const auto start = std::chrono::steady_clock::now();
    NetWork nw(s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 2000ms);
    EXPECT_EQ(logCount("Connection timed out"), 1u);
    EXPECT_EQ(logCount("连接成功"), 0u);
    nw.write(1, 2, 3);
    const auto lines = Log::lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("网络错误，请重新登陆"); }), 1);
    EXPECT_TRUE(nw.smlist.empty());
}

TEST_F(NetWorkTest, DrainWhileTheReceiveThreadKeepsAppendingLosesAndRepeatsNothing) {
    Log::setSilenced(true);
    NetWork nw(settings());
    tcp::socket peer = accept();
    constexpr int kFrames = 20000;
    std::thread server([&] {
        Bytes burst;
        for (int i = 0; i < kFrames; ++i) {
            const Bytes f = frameBytes(1, i, 0, {});
            burst.insert(burst.end(), f.begin(), f.end());
            // With 13 bytes a frame, 308 frames make 4004 bytes and trigger a send. The last 288
            // of the 20000 never reach the limit, so the second condition sends them.
            if (burst.size() > 4000 || i + 1 == kFrames) {
                send(peer, burst);
                burst.clear();
            }
        }
    });
    std::vector<std::int32_t> seen;
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Drains without pausing so that taking and appending overlap as much as possible; the
    // deadline ends the loop if a record is lost.
    while (static_cast<int>(seen.size()) < kFrames && std::chrono::steady_clock::now() < end)
        nw.smlist.drain([&](SocketModle sm) { seen.push_back(sm.are); });
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable ends the process.
    server.join();
    Log::setSilenced(false);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kFrames));
    // Each frame carries its index in are, so position i holding i rules out loss, repetition and
    // reordering together.
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(seen[i], i);
}

TEST(NetSettings, FileDefaultsAndLauncherOption) {
    const NetSettings d = parseNetSettings("{}");
    EXPECT_EQ(d.host, "127.0.0.1");
    EXPECT_EQ(d.port, 300);
    const NetSettings s = parseNetSettings(R"({"host": "10.0.0.2", "port": 4000})");
    EXPECT_EQ(s.host, "10.0.0.2");
    EXPECT_EQ(s.port, 4000);
    // A port has 16 bits, so 65535 is the highest; 70000 must be rejected rather than wrapped to
    // 4464.
    EXPECT_THROW(parseNetSettings(R"({"port": 70000})"), std::runtime_error);
    EXPECT_THROW(parseNetSettings(R"({"host": 1})"), std::runtime_error);
    EXPECT_EQ(d.connectTimeout, 3000ms);
    // The file gives seconds, fractions allowed, and the setting holds milliseconds: 0.5 becomes
    // 500.
    EXPECT_EQ(parseNetSettings(R"({"connectTimeout": 0.5})").connectTimeout, 500ms);
    EXPECT_EQ(parseNetSettings(R"({"connectTimeout": 10})").connectTimeout, 10000ms);
    // Zero, negative, text and null are refused, and so is 601, so the timeout has an upper limit
    // too.
    for (const char* bad : {R"({"connectTimeout": 0})", R"({"connectTimeout": -1})", R"({"connectTimeout": "3"})",
                            R"({"connectTimeout": 601})", R"({"connectTimeout": null})"})
        EXPECT_THROW(parseNetSettings(bad), std::runtime_error) << bad;
    // The shipped settings file holds the defaults; the launcher's server option replaces only the
    // address and the port.
    clearServerOverride();
    const NetSettings shipped = currentNetSettings();
    EXPECT_EQ(shipped.host, "127.0.0.1");
    EXPECT_EQ(shipped.port, 300);
    EXPECT_EQ(shipped.connectTimeout, 3000ms);
    setServerOverride("10.1.2.3", 4567);
    const NetSettings overridden = currentNetSettings();
    // The override is shared by the process, so it is removed as soon as the result has been
    // copied.
    clearServerOverride();
    EXPECT_EQ(overridden.host, "10.1.2.3");
    EXPECT_EQ(overridden.port, 4567);
    EXPECT_EQ(overridden.connectTimeout, 3000ms);

    // The option's text is read by net::parseEndpoint (tests/engine/net/codec/EndpointTest.cpp).
}

TEST_F(NetWorkTest, AFloodTheGameDoesNotTakeStopsAtTheQueuesBoundAndNothingIsLost) {
    // 100,000 frames in one go while the game takes none (a page in the background): the queue
    // stops at its bound plus one receive's frames, and the server is held back; once the game
    // takes them, every frame arrives, in order.
    NetWork nw(settings());
    tcp::socket peer = accept();
    constexpr int kFrames = 100000;
    Bytes all;
    for (int i = 0; i < kFrames; ++i) {
        const Bytes f = frameBytes(3, i, 0, {});
        all.insert(all.end(), f.begin(), f.end());
    }
    Log::setSilenced(true);  // the client logs each record
    // The write blocks once the client stops reading and the socket buffers are full, so it needs
    // its own thread. It takes an error code because an exception leaving the thread would end the
    // process when close() breaks the connection.
    std::thread writer([&] {
        std::error_code ec;
        asio::write(peer, asio::buffer(all), ec);
    });
    // Cleans up on every way out, including a failed ASSERT. Being declared last it is destroyed
    // first, while the client, the peer and the bytes used by the writer still exist. Closing must
    // come before joining, or a blocked writer would never return.
    struct Stop {
        NetWork& nw;
        std::thread& writer;
        ~Stop() {
            nw.close();  // a writer still held back fails now
            writer.join();
            Log::setSilenced(false);
        }
    } stop{nw, writer};
    ASSERT_TRUE(eventually([&] { return nw.smlist.paused(); }));
    // Gives the client time to overshoot if it went on receiving after the pause.
    std::this_thread::sleep_for(200ms);
    const std::size_t queued = nw.smlist.size();
    EXPECT_GE(queued, nw.smlist.capacity());
    // 1024 / 9 + 1 is 114, a generous limit: at 13 bytes a frame, 1024 bytes plus an unfinished
    // rest of up to 12 complete at most 79 frames.
    EXPECT_LE(queued, nw.smlist.capacity() + 1024 / 9 + 1) << "at most one receive past the bound";
    int next = 0;
    bool inOrder = true;
    // Taking records makes room, so receiving can go on. The count advances behind the && and
    // stops after the first record out of order, and the wait then runs into its 20 s limit.
    ASSERT_TRUE(eventually(
        [&] {
            nw.smlist.drain([&](SocketModle sm) { inOrder = inOrder && sm.are == next++; });
            return next == kFrames;
        },
        20000ms))
        << next << " of " << kFrames;
    EXPECT_TRUE(inOrder);
}
