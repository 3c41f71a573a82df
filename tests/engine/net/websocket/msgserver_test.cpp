// The message server against clients that break the rules, over TCP and WebSocket: each hostile
// client is dropped with one log line, the others go on being echoed, and the memory the server
// holds for partial frames, unread echoes and descriptors stays bounded. Every case runs the
// server executable on loopback with limits small enough for the test to reach them quickly.

#include "tests/engine/net/ChildProcess.h"
#include "tests/engine/net/room/RawRoomClient.h"
#include "tests/engine/net/websocket/WsRoomClient.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tumblet::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

/// A frame with the given length field and body bytes (which may disagree with it).
Bytes rawFrame(std::int32_t length, const Bytes& body) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &length, 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}
/// A well-formed frame of a `size`-byte body (type 1, are 2, command 3, then filler).
Bytes frameOf(std::size_t size) {
    Bytes body(size, 0x5a);
    if (size >= 9) {
        body[0] = 1;
        const std::int32_t are = 2, command = 3;
        std::memcpy(body.data() + 1, &are, 4);
        std::memcpy(body.data() + 5, &command, 4);
    }
    return rawFrame(static_cast<std::int32_t>(size), body);
}

/// What /proc says of a process: its resident memory now and at most, its CPU time.
struct ProcessStats {
    static std::size_t kib(pid_t pid, const std::string& field) {
        std::ifstream in(fmt::format("/proc/{}/status", pid));
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(field + ":")) return std::stoul(line.substr(field.size() + 1));
        return 0;
    }
    static double cpuSeconds(pid_t pid) {
        std::ifstream in(fmt::format("/proc/{}/stat", pid));
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream rest(all.substr(all.rfind(')') + 2));
        std::vector<std::string> f((std::istream_iterator<std::string>(rest)), std::istream_iterator<std::string>());
        return (std::stod(f.at(11)) + std::stod(f.at(12))) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
};

/// tumblet-msgserver on loopback ports the system picks, with `extra` options, run through
/// `wrapper` (prlimit) when given.
class MsgServer {
public:
    explicit MsgServer(std::vector<std::string> extra = {}, std::vector<std::string> wrapper = {}) {
        std::vector<std::string> argv = std::move(wrapper);
        for (std::string a : {TUMBLET_BINARY_DIR "/app/msgserver/tumblet-msgserver", "--port", "0", "--ws-port", "0"})
            argv.push_back(a);
        argv.insert(argv.end(), extra.begin(), extra.end());
        m_process = std::make_unique<ChildProcess>(argv);
        const auto ws = m_process->waitForLine("listening for WebSocket on 127.0.0.1:");
        const auto tcp = m_process->waitForLine("listening on 127.0.0.1:");
        if (!ws || !tcp)
            throw std::runtime_error("the message server did not start: " + ::testing::PrintToString(m_process->lines()));
        m_tcp = portOf(*tcp);
        m_ws = portOf(*ws);
    }
    ~MsgServer() {
        m_process->signal(SIGTERM);
        m_process->wait();
    }
    std::uint16_t tcp() const { return m_tcp; }
    std::uint16_t ws() const { return m_ws; }
    pid_t pid() const { return m_process->pid(); }
    /// Log lines that contain `part`, after reading what the server wrote within `wait`.
    std::size_t count(const std::string& part, std::chrono::milliseconds wait = 100ms) {
        m_process->waitForLine("\x01 no such line", wait);
        std::size_t n = 0;
        for (const auto& l : m_process->lines()) n += l.find(part) != std::string::npos;
        return n;
    }
    bool waitFor(const std::string& part, std::chrono::milliseconds timeout = 5000ms) {
        return m_process->waitForLine(part, timeout).has_value();
    }
    std::string log() const { return ::testing::PrintToString(m_process->lines()); }

private:
    static std::uint16_t portOf(const std::string& line) {
        return static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
    }
    std::unique_ptr<ChildProcess> m_process;
    std::uint16_t m_tcp = 0, m_ws = 0;
};

/// A client of the message server on a plain socket; `receiveBuffer` shrinks its socket's receive
/// buffer (a client that reads slowly fills it at once).
class TcpPeer {
public:
    explicit TcpPeer(std::uint16_t port, int receiveBuffer = 0) : m_socket(m_io) {
        m_socket.open(asio::ip::tcp::v4());
        if (receiveBuffer > 0) m_socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
        m_socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
    }
    void send(const Bytes& bytes) {
        std::error_code ignored;
        asio::write(m_socket, asio::buffer(bytes), ignored);
    }
    /// The next echoed body, or nullopt after `timeout` or at the end of the connection.
    std::optional<Bytes> nextBody(std::chrono::milliseconds timeout = 3000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto body = net::decodeFrame(m_cache)) return body;
            if (m_closed || !readFor(end)) return std::nullopt;
        }
    }
    /// Whether the server closed the connection within `timeout` (what comes before is skipped).
    bool closedByServer(std::chrono::milliseconds timeout = 3000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!m_closed && readFor(end)) m_cache.clear();
        return m_closed;
    }

private:
    bool readFor(std::chrono::steady_clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{m_socket.native_handle(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        std::uint8_t buffer[65536];
        std::error_code ec;
        const std::size_t n = m_socket.read_some(asio::buffer(buffer), ec);
        if (ec || n == 0) {
            m_closed = true;
        } else {
            m_cache.append(std::span<const std::uint8_t>(buffer, n));
        }
        return true;
    }
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    net::ByteList m_cache;
    bool m_closed = false;
};

/// A bystander is echoed at once: the server still serves honest clients.
void expectServed(MsgServer& server) {
    TcpPeer honest(server.tcp());
    const Bytes frame = frameOf(20);
    honest.send(frame);
    const auto body = honest.nextBody();
    ASSERT_TRUE(body) << server.log();
    EXPECT_EQ(*body, Bytes(frame.begin() + 4, frame.end()));
    WsRoomClient web(server.ws(), false);
    web.sendBytes(frame);
    EXPECT_TRUE(web.nextBody()) << server.log();
}

TEST(MessageServer, AFrameTheCodecCannotReadDropsItsSenderAtItsLength) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"a body of 0 bytes", rawFrame(0, {}), "the frame length 0 is below the 9 bytes of its header"},
        {"a body of 8 bytes", rawFrame(8, Bytes(8, 1)), "the frame length 8 is below the 9 bytes of its header"},
        {"a negative length", rawFrame(-3, {1, 2}), "the frame length -3 is negative"},
        {"a length above the limit, its body still to come", rawFrame(4097, {1}), "above this server's limit of 4096 bytes"},
    };
    MsgServer server({"--max-frame", "4096"});
    TcpPeer bystander(server.tcp());
    for (const Case& c : cases) {
        for (const bool web : {false, true}) {
            SCOPED_TRACE(fmt::format("{} over {}", c.name, web ? "WebSocket" : "TCP"));
            const std::size_t before = server.count(c.logged);
            // First a frame of the smallest body, which is echoed; then the bad one.
            const Bytes nine = frameOf(9);
            if (web) {
                WsRoomClient sender(server.ws(), false);
                sender.sendBytes(nine);
                const auto echoed = sender.nextBody();
                ASSERT_TRUE(echoed);
                EXPECT_EQ(echoed->size(), 9u);
                sender.sendBytes(c.bytes);
                EXPECT_FALSE(sender.nextBody(2000ms));
            } else {
                TcpPeer sender(server.tcp());
                sender.send(nine);
                const auto echoed = sender.nextBody();
                ASSERT_TRUE(echoed);
                EXPECT_EQ(echoed->size(), 9u);
                sender.send(c.bytes);
                EXPECT_TRUE(sender.closedByServer());
            }
            EXPECT_TRUE(server.waitFor(c.logged));
            EXPECT_EQ(server.count(c.logged), before + 1) << server.log();
        }
    }
    EXPECT_EQ(server.count("echo type=1 are=2 command=3 (9 body bytes)"), 2 * cases.size());
    bystander.send(frameOf(30));
    EXPECT_TRUE(bystander.nextBody());
    expectServed(server);
}

TEST(MessageServer, PartialFramesAreBoundedForEachClientAndTheServerAndTimeOut) {
    // 40 clients each send 30000 bytes of a 60000-byte frame and hold the rest: the server keeps
    // no more than its 1 MiB for all of them, dropping those past it, and drops the others when
    // their frames do not complete within a second. Slow senders (a byte every 200 ms) go too.
    MsgServer server({"--frame-timeout", "1", "--max-held", "1048576"});
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<TcpPeer>> holders;
    std::vector<std::unique_ptr<WsRoomClient>> webHolders;
    const Bytes partial = rawFrame(60000, Bytes(30000, 7));
    for (int i = 0; i < 36; ++i) {
        holders.push_back(std::make_unique<TcpPeer>(server.tcp()));
        holders.back()->send(partial);
    }
    for (int i = 0; i < 4; ++i) {
        webHolders.push_back(std::make_unique<WsRoomClient>(server.ws(), false));
        webHolders.back()->sendBytes(partial);
    }
    std::vector<std::unique_ptr<TcpPeer>> slow;
    for (int i = 0; i < 50; ++i) slow.push_back(std::make_unique<TcpPeer>(server.tcp()));
    EXPECT_TRUE(server.waitFor("dropped (the server holds 1048576 bytes of partial frames, its limit)")) << server.log();
    const std::size_t heldKiB = ProcessStats::kib(server.pid(), "VmRSS");
    expectServed(server);  // while the others hold what they may
    const Bytes slowFrame = frameOf(20);
    for (std::size_t at = 0; at < 10; ++at) {
        for (auto& s : slow) s->send(Bytes{slowFrame[at]});
        std::this_thread::sleep_for(200ms);
    }
    for (auto& h : holders) EXPECT_TRUE(h->closedByServer(3000ms));
    for (auto& s : slow) EXPECT_TRUE(s->closedByServer(3000ms));
    for (auto& w : webHolders) EXPECT_FALSE(w->nextBody(3000ms));
    const auto took = std::chrono::steady_clock::now() - start;
    const std::size_t overLimit = server.count("bytes of partial frames, its limit");
    const std::size_t timedOut = server.count("dropped (a frame not completed within 1 s)");
    // 1 MiB holds 34 of the 30000-byte starts; the other 6 are dropped at once.
    EXPECT_EQ(overLimit, 6u) << server.log();
    EXPECT_EQ(timedOut, 34u + 50u) << server.log();
    EXPECT_LT(took, 6s);
    std::printf("[ memory ] resident %zu KiB while 40 clients held partial frames (largest %zu KiB)\n", heldKiB,
                ProcessStats::kib(server.pid(), "VmHWM"));
    expectServed(server);
}

TEST(MessageServer, AClientThatSendsNothingIsDroppedAfterTheIdleTimeout) {
    MsgServer server({"--idle-timeout", "1"});
    const auto start = std::chrono::steady_clock::now();
    TcpPeer quiet(server.tcp());
    WsRoomClient quietWeb(server.ws(), false);
    TcpPeer talker(server.tcp());
    for (int i = 0; i < 8; ++i) {  // 1.6 s of a frame every 200 ms
        talker.send(frameOf(12));
        ASSERT_TRUE(talker.nextBody()) << i;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(quiet.closedByServer(0ms) || quiet.closedByServer(1000ms));
    EXPECT_FALSE(quietWeb.nextBody(1000ms));
    EXPECT_EQ(server.count("dropped (nothing sent for 1 s)"), 2u) << server.log();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    talker.send(frameOf(12));
    EXPECT_TRUE(talker.nextBody());
}

TEST(MessageServer, BudgetsAreTokenBucketsThatAllowABurstOfOneSecond) {
    struct Case {
        const char* name;
        int bursts;
        int framesPerBurst;
        std::size_t frameBody;
        std::chrono::milliseconds every;
        bool web;             // each frame its own WebSocket message
        const char* dropped;  // nullptr: within the budget, every frame echoed
    };
    const std::vector<Case> cases{
        {"190 a second in bursts of 19 every 100 ms", 10, 19, 9, 100ms, false, nullptr},
        {"200 at once, a whole second's allowance", 1, 200, 9, 0ms, false, nullptr},
        {"300 at once", 1, 300, 9, 0ms, false, "flood: more than 200 messages in a second"},
        {"70 KiB at once", 1, 7, 10240, 0ms, false, "flood: more than 65536 bytes in a second"},
        {"tiny WebSocket messages, each counted as 128 bytes", 1, 190, 9, 0ms, true, nullptr},
        {"frames a byte a message, more messages than 64 KiB of 128 bytes", 1, 600, 0, 0ms, true,
         "flood: more than 65536 bytes in a second"},
    };
    MsgServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TcpPeer> tcp;
        std::unique_ptr<WsRoomClient> web;
        if (c.web) {
            web = std::make_unique<WsRoomClient>(server.ws(), false);
        } else {
            tcp = std::make_unique<TcpPeer>(server.tcp());
        }
        const std::size_t before = c.dropped ? server.count(c.dropped) : 0;
        int sent = 0;
        for (int b = 0; b < c.bursts; ++b) {
            Bytes burst;
            for (int i = 0; i < c.framesPerBurst; ++i) {
                if (c.web) {
                    // A whole frame each, or the bytes of frames one a message.
                    if (c.frameBody == 0) {
                        const Bytes f = frameOf(9);
                        web->sendBytes(Bytes{f[static_cast<std::size_t>(i) % f.size()]});
                    } else {
                        web->sendBytes(frameOf(c.frameBody));
                    }
                } else {
                    const Bytes f = frameOf(c.frameBody);
                    burst.insert(burst.end(), f.begin(), f.end());
                }
                ++sent;
            }
            if (tcp) tcp->send(burst);
            std::this_thread::sleep_for(c.every);
        }
        if (!c.dropped) {
            for (int i = 0; i < sent; ++i) ASSERT_TRUE(tcp ? tcp->nextBody() : web->nextBody()) << i << server.log();
        } else {
            if (tcp) { EXPECT_TRUE(tcp->closedByServer()); }
            if (web) {
                while (web->nextBody(2000ms)) {}
            }
            EXPECT_TRUE(server.waitFor(c.dropped));
            EXPECT_EQ(server.count(c.dropped), before + 1) << server.log();
        }
    }
    expectServed(server);
}

TEST(MessageServer, AClientThatDoesNotReadIsDroppedBeforeItsEchoesPileUp) {
    // Frames well within the budgets, never read, behind a small receive buffer: the echoes wait
    // in the server until they pass its limit of 256 KiB, and the client goes.
    MsgServer server({"--max-pending", "262144", "--bytes-per-second", "1048576"});
    const std::size_t before = ProcessStats::kib(server.pid(), "VmRSS");
    TcpPeer deaf(server.tcp(), 4096);
    WsRoomClient deafWeb(server.ws(), false);
    const Bytes frame = frameOf(16000);
    const auto start = std::chrono::steady_clock::now();
    bool dropped = false;
    while (!dropped && std::chrono::steady_clock::now() - start < 20s) {
        for (int i = 0; i < 5; ++i) {
            deaf.send(frame);
            deafWeb.sendBytes(frame);
        }
        std::this_thread::sleep_for(100ms);
        dropped = server.count("too slow: more than 262144 bytes of echoes waiting", 10ms) == 2;
    }
    EXPECT_TRUE(dropped) << server.log();
    const std::size_t after = ProcessStats::kib(server.pid(), "VmHWM");
    std::printf("[ memory ] resident %zu KiB before, largest %zu KiB after two clients that do not read (%.1f s)\n", before,
                after, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_TRUE(deaf.closedByServer(3000ms));
    expectServed(server);
}

TEST(MessageServer, AcceptsAgainWhenDescriptorsFreeAfterRunningOut) {
    if (!ChildProcess::onPath("prlimit")) GTEST_SKIP() << "prlimit is not installed";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' runtime opens descriptors of its own to check memory (a pipe per check):
    // without any, it reports faults that are not there.
    GTEST_SKIP() << "a server without descriptors cannot run under a sanitizer";
#endif
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "the WebSocket port" : "the TCP port");
        // 32 descriptors: the server's own take about 12, so 30 connections run it out.
        MsgServer server({}, {"prlimit", "--nofile=32:32", "--"});
        const std::string failed = web ? "WebSocket accept failed: Too many open files" : "accept failed: Too many open files";
        std::vector<std::unique_ptr<TcpPeer>> many;
        for (int i = 0; i < 30; ++i) many.push_back(std::make_unique<TcpPeer>(web ? server.ws() : server.tcp()));
        ASSERT_TRUE(server.waitFor(failed)) << server.log();
        // While the descriptors are out, the server does not spin on the waiting connections.
        const double cpuBefore = ProcessStats::cpuSeconds(server.pid());
        std::this_thread::sleep_for(1000ms);
        const double cpu = ProcessStats::cpuSeconds(server.pid()) - cpuBefore;
        EXPECT_LT(cpu, 0.2);
        std::printf("[ cpu ] %.0f %% of a core over 1 s without descriptors\n", cpu * 100);
        // When the connections go, the server accepts again.
        many.clear();
        std::this_thread::sleep_for(600ms);
        if (web) {
            std::optional<Bytes> echoed;
            for (int attempt = 0; attempt < 20 && !echoed; ++attempt) {
                WsRoomClient later(server.ws(), false);
                later.sendBytes(frameOf(10));
                echoed = later.nextBody(500ms);
            }
            EXPECT_TRUE(echoed) << server.log();
        } else {
            TcpPeer later(server.tcp());
            later.send(frameOf(10));
            EXPECT_TRUE(later.nextBody(3000ms)) << server.log();
        }
        EXPECT_TRUE(server.waitFor(web ? "WebSocket accepting again after" : "accepting again after"));
        EXPECT_EQ(server.count("accept failed"), 1u) << server.log();
    }
}

TEST(MsgServerLog, AStandardOutputNobodyReadsDoesNotStopTheEchoes) {
    MsgServer server({"--messages-per-second", "5000", "--bytes-per-second", "1000000"});
    // From here on nobody reads the server's output, while echoes write a line each: far more
    // than a pipe holds.
    std::vector<std::unique_ptr<TcpPeer>> noisy;
    Bytes many;
    for (int i = 0; i < 3000; ++i) {
        const Bytes f = frameOf(9);
        many.insert(many.end(), f.begin(), f.end());
    }
    for (int i = 0; i < 4; ++i) {
        noisy.push_back(std::make_unique<TcpPeer>(server.tcp()));
        noisy.back()->send(many);
    }
    TcpPeer client(server.tcp());
    for (int i = 0; i < 20; ++i) {
        client.send(frameOf(12));
        ASSERT_TRUE(client.nextBody(2000ms)) << i;
    }
    EXPECT_TRUE(server.waitFor("log lines dropped"));
}

}  // namespace
}  // namespace tumblet::test
