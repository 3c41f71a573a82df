// The WebSocket port: a WebSocket client is one more connection of the room server (the same rooms
// as TCP clients, the same byte stream of frames in binary messages, the same refusals and log),
// and the message server echoes frames over it too.

#include "tests/engine/net/ChildProcess.h"
#include "tests/engine/net/room/RawRoomClient.h"
#include "tests/engine/net/websocket/WsRoomClient.h"

#include "engine/net/websocket/WebSocketListener.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace tumblet::test {
namespace {

using room::Kind;
using websocket::WebSocketListener;

/// A room server on a thread of its own with a WebSocket port beside its TCP port.
class WsServer {
public:
    explicit WsServer(std::size_t maxMessageBytes = 64 * 1024)
        : WsServer([&] {
              WebSocketListener::Options o;
              o.maxMessageBytes = maxMessageBytes;
              return o;
          }()) {}
    explicit WsServer(WebSocketListener::Options options) {
        m_server.onServerThread([&] {
            options.log = [this](std::string_view line) { m_server.record(line); };
            m_ws = std::make_unique<WebSocketListener>(
                [io = &m_server.io()](std::function<void()> f) { asio::post(*io, std::move(f)); }, options);
            if (m_ws->listen(
                    [server = &m_server.server()](std::shared_ptr<room::ByteLink> link) { server->adopt(std::move(link)); }))
                throw std::runtime_error("the WebSocket port cannot listen");
        });
        m_server.atStop([this] { m_ws->stop(); });
    }
    ~WsServer() { m_server.stop(); }
    std::uint16_t tcpPort() const { return m_server.port(); }
    std::uint16_t wsPort() const { return m_ws->port(); }
    std::size_t openConnections() const { return m_ws->openConnections(); }
    std::size_t logCount(const std::string& part) const { return m_server.logCount(part); }
    std::vector<std::string> log() const { return m_server.log(); }
    /// Waits until the server's thread has run what was handed to it so far. The listener hands
    /// its log lines to that thread and goes on: a line about a connection it closed may not be
    /// in the log yet when the peer sees the close.
    void settle() {
        m_server.onServerThread([] {});
    }
    void holdServerThread(std::chrono::milliseconds d) {
        asio::post(m_server.io(), [d] { std::this_thread::sleep_for(d); });
    }

private:
    ServerThread m_server;
    std::unique_ptr<WebSocketListener> m_ws;
};

// Takes `a` by value and appends to that copy, so `frame + frame` leaves the frame itself
// unchanged.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(WebSocketPort, AWebSocketClientSharesTheRoomOfATcpClient) {
    WsServer server;
    RawRoomClient tcp(server.tcpPort());
    tcp.join("rooms");
    ASSERT_TRUE(tcp.expect(Kind::Joined));
    tcp.spawn(tcp.viewId(), "PlayerSp", 1.5f, 2);

    WsRoomClient web(server.wsPort());
    // Both ports must draw player ids from one sequence, since view ids and ownership are derived
    // from them.
    EXPECT_NE(web.id(), tcp.id());
    web.join("rooms");
    const auto joined = web.expect(Kind::Joined);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->fields["description"], "rooms 2/4");
    // The copy was spawned before this client joined, so it arrives by replay, with the position
    // it was given.
    const auto seen = web.expect(Kind::Spawned);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->are, tcp.viewId());
    EXPECT_EQ(seen->command, tcp.id());
    EXPECT_EQ(seen->fields["x"], 1.5);

    // Messages carry a byte stream, not one frame each: two frames in one message, then one frame
    // cut across two messages.
    const std::int32_t view = web.viewId();
    web.sendBytes(room::frame(Kind::Spawn, view, 0, nlohmann::json{{"template", "PlayerSp"}, {"x", -1}}) +
                  room::frame(Kind::Transform, view, 0, std::vector<float>{5, 6, 0, 0}));
    const auto spawned = tcp.expect(Kind::Spawned);
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->are, view);
    auto moved = tcp.expect(Kind::Moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->floats, (std::vector<float>{5, 6, 0, 0}));
    const auto cut = room::frame(Kind::Transform, view, 0, std::vector<float>{7, 8, 0, 0});
    // The cut after 6 bytes falls behind the 4-byte length and two bytes into the body. The server
    // knows the length by then and has to keep the partial body until the second message.
    web.sendBytes(std::vector<std::uint8_t>(cut.begin(), cut.begin() + 6));
    web.sendBytes(std::vector<std::uint8_t>(cut.begin() + 6, cut.end()));
    moved = tcp.expect(Kind::Moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->floats, (std::vector<float>{7, 8, 0, 0}));

    // And the other way.
    tcp.move(tcp.viewId(), 3, 4);
    moved = web.expect(Kind::Moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->are, tcp.viewId());
    EXPECT_EQ(moved->floats, (std::vector<float>{3, 4, 0, 0}));

    // Its copy goes when it goes.
    web.close();
    const auto removed = tcp.expect(Kind::Removed);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->are, view);
    // Only one of the two clients came through the WebSocket port; the TCP client must not be
    // logged this way.
    EXPECT_EQ(server.logCount("connected over WebSocket"), 1u);
    EXPECT_EQ(server.logCount(fmt::format("player {} joined room \"rooms\" (2/4)", web.id())), 1u);
    EXPECT_EQ(server.logCount(fmt::format("player {} dropped (", web.id())), 1u);
}

TEST(WebSocketPort, BadInputOverWebSocketDropsOnlyItsSender) {
    struct Case {
        const char* name;
        std::function<void(WsRoomClient&)> send;
        const char* logged;
    };
    auto rawFrame = [](std::int32_t length, std::vector<std::uint8_t> body) {
        std::vector<std::uint8_t> bytes(4);
        std::memcpy(bytes.data(), &length, 4);
        return bytes + body;
    };
    const std::vector<Case> cases{
        {"negative length",
         [&](WsRoomClient& c) {
             c.sendBytes(rawFrame(-5, {1, 2, 3}));
         },
         "malformed input: a frame length of -5"},
        {"unknown kind", [](WsRoomClient& c) { c.sendBytes(room::frame(static_cast<Kind>(77), 0, 0)); },
         "an unknown message kind 77"},
        {"text message", [](WsRoomClient& c) { c.text(R"({"room": "rooms"})"); }, "a text message"},
        {"message over the limit", [](WsRoomClient& c) { c.sendBytes(std::vector<std::uint8_t>(5000, 0)); },
         "dropped (a message over 4096 bytes)"},
        {"flood",
         [](WsRoomClient& c) {
             std::vector<std::uint8_t> many;
             for (int i = 0; i < 300; ++i)
                 many = many + room::frame(Kind::Transform, c.viewId(), 0, std::vector<float>{1, 2, 0, 0});
             for (std::size_t at = 0; at < many.size(); at += 2000)
                 c.sendBytes(std::vector<std::uint8_t>(many.begin() + at, many.begin() + std::min(many.size(), at + 2000)));
         },
         "flood: more than 200 messages in a second"},
        {"spawn beyond float range",
         [](WsRoomClient& c) {
             c.sendBytes(room::frame(Kind::Spawn, c.viewId() + 1, 0, nlohmann::json{{"template", "PlayerSp"}, {"x", 1e39}}));
         },
         "a spawn with x = 1e+39 outside float range"},
        {"trickle of one-byte messages",
         [](WsRoomClient& c) {
             std::vector<std::uint8_t> moves;
             while (moves.size() < 600)
                 moves = moves + room::frame(Kind::Transform, c.viewId(), 0, std::vector<float>{1, 2, 0, 0});
             for (std::uint8_t byte : moves) c.sendBytes({byte});
         },
         "flood: more than 65536 bytes in a second"},
    };
    WsServer server(4096);
    RawRoomClient bystander(server.tcpPort());
    bystander.join("rooms", 16);
    ASSERT_TRUE(bystander.expect(Kind::Joined));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WsRoomClient sender(server.wsPort());
        sender.join("rooms", 16);
        ASSERT_TRUE(sender.expect(Kind::Joined));
        sender.spawn(sender.viewId());
        ASSERT_TRUE(bystander.expect(Kind::Spawned));
        c.send(sender);
        EXPECT_TRUE(sender.closedByServer());
        const auto removed = bystander.expect(Kind::Removed);
        ASSERT_TRUE(removed);
        EXPECT_EQ(removed->are, sender.viewId());
        EXPECT_EQ(server.logCount(fmt::format("player {} dropped (", sender.id())), 1u) << ::testing::PrintToString(server.log());
        EXPECT_EQ(server.logCount(c.logged), 1u) << ::testing::PrintToString(server.log());
        bystander.drain(50ms);
    }
    // The TCP client is still served, and so is a new WebSocket client.
    WsRoomClient watcher(server.wsPort());
    watcher.join("rooms", 16);
    ASSERT_TRUE(watcher.expect(Kind::Joined));
    bystander.spawn(bystander.viewId());
    bystander.move(bystander.viewId(), 5, 6);
    const auto moved = watcher.expect(Kind::Moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->floats[0], 5);
}

/// Waits up to `timeout` for `done`; whether it came.
bool within(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(WebSocketPort, ALinkThatEndsWhileAPeerDoesNotReadIsCutWithinTheCloseTimeout) {
    // The owner sends a peer that never reads far more than the sockets hold, then ends the link:
    // the write under way can never finish, and the connection is cut after the close timeout,
    // with what was queued for it freed.
    struct Owner final : room::ByteLink::Receiver {
        void linkReceived(std::span<const std::uint8_t>) override {}
        void linkSent(std::size_t n) override { sent += n; }
        void linkEnded(std::string_view) override {}
        std::size_t sent = 0;
    };
    for (const auto closeTimeout : {300ms, 1000ms}) {
        SCOPED_TRACE(closeTimeout.count());
        asio::io_context io;
        auto work = asio::make_work_guard(io);
        std::thread owner([&] { io.run(); });
        Owner receiver;
        std::shared_ptr<room::ByteLink> link;
        std::promise<void> accepted;
        WebSocketListener::Options options;
        options.closeTimeout = closeTimeout;
        options.log = [](std::string_view) {};
        WebSocketListener listener([&io](std::function<void()> f) { asio::post(io, std::move(f)); }, options);
        ASSERT_FALSE(listener.listen([&](std::shared_ptr<room::ByteLink> l) {
            link = std::move(l);
            link->start(receiver);
            accepted.set_value();
        }));
        WsRoomClient deaf(listener.port(), false);
        accepted.get_future().wait();
        std::weak_ptr<const std::vector<std::uint8_t>> lastBlock;
        asio::post(io, [&] {
            for (int i = 0; i < 64; ++i) {
                auto block = std::make_shared<const std::vector<std::uint8_t>>(1 << 20, 0x42);
                lastBlock = block;
                link->send(std::move(block));
            }
        });
        std::this_thread::sleep_for(300ms);  // the sockets fill up
        EXPECT_EQ(listener.openConnections(), 1u);
        const auto ended = std::chrono::steady_clock::now();
        asio::post(io, [&] { link->close(); });
        EXPECT_TRUE(within(closeTimeout + 1000ms, [&] { return listener.openConnections() == 0; }));
        const auto took = std::chrono::steady_clock::now() - ended;
        EXPECT_GE(took, closeTimeout - 50ms);  // the write under way was given its time
        asio::post(io, [&] { link.reset(); });
        EXPECT_TRUE(within(1000ms, [&] { return lastBlock.expired(); }));
        std::printf("[ memory ] %.1f of 64 MiB went out before the cut; the rest was freed\n",
                    static_cast<double>(receiver.sent) / (1 << 20));
        listener.stop();
        work.reset();
        owner.join();
    }
}

TEST(WebSocketPort, APeerThatIsSilentIsDroppedAndOneThatAnswersPingsStays) {
    WebSocketListener::Options options;
    options.handshakeTimeout = 500ms;
    options.idleTimeout = 600ms;
    WsServer server(options);
    // A connection that never sends its request, and one that did its handshake and then neither
    // reads nor answers the server's ping.
    asio::io_context io;
    asio::ip::tcp::socket mute(io);
    mute.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), server.wsPort()));
    WsRoomClient deaf(server.wsPort());
    WsRoomClient live(server.wsPort());
    live.join("rooms");
    ASSERT_TRUE(live.expect(Kind::Joined));
    EXPECT_EQ(server.openConnections(), 3u);
    const auto start = std::chrono::steady_clock::now();
    live.drain(2000ms);  // reads, so it answers pings, but sends nothing itself
    EXPECT_TRUE(within(1000ms, [&] { return server.openConnections() == 1; })) << server.openConnections();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms);
    server.settle();
    EXPECT_EQ(server.logCount("WebSocket handshake failed"), 1u) << ::testing::PrintToString(server.log());
    EXPECT_EQ(server.logCount(fmt::format("player {} dropped (idle: no answer for 0.6 s)", deaf.id())), 1u)
        << ::testing::PrintToString(server.log());
    EXPECT_EQ(server.logCount(fmt::format("player {} dropped", live.id())), 0u);
    live.join("other");
    EXPECT_TRUE(live.expect(Kind::Joined));
}

TEST(WebSocketPort, ConnectionsBeyondTheLimitAreClosedAtOnce) {
    WebSocketListener::Options options;
    options.maxConnections = 3;
    WsServer server(options);
    std::vector<std::unique_ptr<WsRoomClient>> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<WsRoomClient>(server.wsPort()));
    // The rooms' thread is busy (as on a loaded machine): the listener closes the extra
    // connections at once all the same, on its own thread.
    server.holdServerThread(200ms);
    for (int i = 0; i < 2; ++i) {
        asio::io_context io;
        asio::ip::tcp::socket extra(io);
        extra.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), server.wsPort()));
        std::uint8_t byte = 0;
        std::error_code ec;
        extra.read_some(asio::buffer(&byte, 1), ec);  // the server closes it: the read ends
        EXPECT_TRUE(ec);
    }
    server.settle();
    EXPECT_EQ(server.logCount("WebSocket connections refused: 3 are open, the limit"), 1u)
        << ::testing::PrintToString(server.log());
    // One goes; the next is served.
    clients.front()->close();
    EXPECT_TRUE(within(2000ms, [&] { return server.openConnections() == 2; }));
    WsRoomClient next(server.wsPort());
    next.join("rooms");
    EXPECT_TRUE(next.expect(Kind::Joined));
    EXPECT_EQ(server.logCount("WebSocket connections taken again after 2 refused"), 1u);
}

TEST(WebSocketPort, TheMessageServerEchoesFramesOverWebSocketAndTcp) {
    ChildProcess server({TUMBLET_BINARY_DIR "/app/msgserver/tumblet-msgserver", "--port", "0", "--ws-port", "0"});
    const auto wsLine = server.waitForLine("listening for WebSocket on 127.0.0.1:");
    ASSERT_TRUE(wsLine) << ::testing::PrintToString(server.lines());
    const auto tcpLine = server.waitForLine("listening on 127.0.0.1:");
    ASSERT_TRUE(tcpLine);
    const auto portOf = [](const std::string& line) {
        return static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
    };

    WsRoomClient web(portOf(*wsLine), false);
    const auto frame = room::frame(Kind::Spawn, 7, 9, nlohmann::json{{"template", "PlayerSp"}});
    web.sendBytes(frame + frame);
    for (int i = 0; i < 2; ++i) {
        const auto body = web.nextBody();
        ASSERT_TRUE(body) << i;
        EXPECT_EQ(*body, std::vector<std::uint8_t>(frame.begin() + 4, frame.end()));
    }
    EXPECT_TRUE(server.waitForLine("connected over WebSocket"));
    EXPECT_TRUE(server.waitForLine("echo type=2 are=7 command=9"));

    asio::io_context io;
    asio::ip::tcp::socket tcp(io);
    tcp.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), portOf(*tcpLine)));
    asio::write(tcp, asio::buffer(frame));
    std::vector<std::uint8_t> echoed(frame.size());
    asio::read(tcp, asio::buffer(echoed));
    EXPECT_EQ(echoed, frame);

    // A malformed frame over WebSocket ends only that client.
    web.sendBytes({0xfb, 0xff, 0xff, 0xff, 1});
    EXPECT_TRUE(server.waitForLine("sent a malformed frame"));
    asio::write(tcp, asio::buffer(frame));
    asio::read(tcp, asio::buffer(echoed));
    EXPECT_EQ(echoed, frame);
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
}  // namespace tumblet::test
