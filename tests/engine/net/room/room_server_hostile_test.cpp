// The room server against hostile and broken peers: members that stop reading or whose network
// vanishes, numbers out of range, rooms filled to keep joiners out, bursts and trickles against the
// budgets, forged log lines, player-number churn, connection caps, a taken port after a restart, a
// process out of descriptors and a log pipe nobody reads. Each must cost only the peer that does it.

#include "tests/engine/net/ChildProcess.h"
#include "tests/engine/net/room/RawRoomClient.h"

#include "engine/net/room/ByteLink.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <memory>
#include <set>

namespace tumblet::test {
namespace {

using room::Kind;

/// A link that takes whatever is sent to it and never sends it on: a game frozen in the
/// background, or a peer whose packets stopped arriving (no FIN, no RST). Used on the server's
/// thread only.
class StalledLink final : public room::ByteLink {
public:
    std::string peerName() const override { return "192.0.2.7:40000"; }
    std::string_view carrier() const override { return "stalled test link"; }
    void start(Receiver& r) override { m_receiver = &r; }
    void send(Bytes bytes) override {
        if (!m_closed) queued += bytes->size();
    }
    void close() override {
        m_closed = true;
        m_receiver = nullptr;
    }
    void deliver(const std::vector<std::uint8_t>& bytes) {
        if (m_receiver) m_receiver->linkReceived(bytes);
    }
    bool closed() const { return m_closed; }
    std::size_t queued = 0;

private:
    Receiver* m_receiver = nullptr;
    bool m_closed = false;
};

std::shared_ptr<StalledLink> stalledMember(ServerThread& server, const std::string& room) {
    auto link = std::make_shared<StalledLink>();
    server.onServerThread([&] {
        server.server().adopt(link);
        link->deliver(room::frame(Kind::JoinOrCreate, 0, 0, nlohmann::json{{"room", room}, {"maxPlayers", 4}}));
    });
    return link;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(RoomServerHostile, AMemberThatStopsReadingIsDroppedWhileTheRelayGoesOn) {
    room::RoomServer::Options options;
    options.maxPendingBytes = 8 * 1024;
    ServerThread server(options);
    // The stalled member joins first, so that the relay to it comes before the others'.
    const auto stalled = stalledMember(server, "r");
    RawRoomClient a(server.port()), b(server.port());
    ASSERT_TRUE(joinWithCopies({&a, &b}, "r"));
    // Paced a little, so that only the stalled member has bytes piling up.
    for (int i = 0; i < 150; ++i) {
        a.move(a.viewId(), float(i), 0);
        b.move(b.viewId(), float(i), 1);
        if (i % 10 == 9) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(waitFor([&] {
        bool closed = false;
        server.onServerThread([&] { closed = stalled->closed(); });
        return closed;
    }));
    EXPECT_EQ(server.logCount("dropped (too slow"), 1u) << ::testing::PrintToString(server.log());
    // Both senders are still served, and see the stalled member gone from the room.
    a.drain(100ms);
    b.drain(100ms);
    a.move(a.viewId(), 42, 43);
    const auto moved = b.expect(Kind::Moved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->floats[0], 42);
    server.onServerThread([&] { EXPECT_EQ(server.server().playerCount(), 2u); });
}

TEST(RoomServerHostile, APeerThatVanishesIsDroppedOnceItsBytesStopGoingOut) {
    room::RoomServer::Options options;
    options.sendStallTimeout = 300ms;
    ServerThread server(options);
    const auto vanished = stalledMember(server, "r");
    RawRoomClient a(server.port());
    a.join("r");
    ASSERT_TRUE(a.expect(Kind::Joined));
    a.spawn(a.viewId());
    a.move(a.viewId(), 1, 2);  // a few bytes for the vanished peer, far below the pending limit
    EXPECT_TRUE(waitFor([&] {
        bool closed = false;
        server.onServerThread([&] { closed = vanished->closed(); });
        return closed;
    }));
    EXPECT_EQ(server.logCount("dropped (not reading"), 1u) << ::testing::PrintToString(server.log());
    // (It may have gone before `a` joined: either way `a` ends alone in the room.)
    bool alone = false;
    while (auto changed = a.expect(Kind::RoomChanged, 2000ms))
        if ((alone = changed->fields["description"] == "r 1/4")) break;
    EXPECT_TRUE(alone);
    EXPECT_FALSE(a.closedByServer(100ms));
}

TEST(RoomServerHostile, ANumberOutsideWhatItIsStoredInDropsTheSender) {
    struct Case {
        const char* name;
        nlohmann::json fields;
        bool dropped;
    };
    const std::vector<Case> cases{
        {"x beyond float range", {{"x", 1e39}}, true},
        {"rotation below float range", {{"rotation", -1e39}}, true},
        {"z just past the largest float", {{"z", 3.5e38}}, true},
        {"group beyond 32 bits", {{"group", std::int64_t(1) << 40}}, true},
        {"the largest float", {{"x", double(FLT_MAX)}, {"y", -double(FLT_MAX)}}, false},
        {"group at the 32-bit limit", {{"group", std::int64_t(INT32_MIN)}}, false},
    };
    ServerThread server;
    RawRoomClient bystander(server.port());
    bystander.join("r", 16);
    ASSERT_TRUE(bystander.expect(Kind::Joined));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawRoomClient sender(server.port());
        sender.join("r", 16);
        ASSERT_TRUE(sender.expect(Kind::Joined));
        nlohmann::json fields{{"template", "PlayerSp"}};
        fields.update(c.fields);
        sender.sendBytes(room::frame(Kind::Spawn, sender.viewId(), 0, fields));
        if (c.dropped) {
            EXPECT_TRUE(sender.closedByServer());
            EXPECT_EQ(countKind(bystander.drain(100ms), Kind::Spawned), 0u);
        } else {
            const auto spawned = bystander.expect(Kind::Spawned);
            ASSERT_TRUE(spawned);
            for (const auto& [key, value] : c.fields.items()) EXPECT_EQ(spawned->fields[key], value) << key;
            EXPECT_FALSE(sender.closedByServer(100ms));
        }
        bystander.drain(50ms);
    }
    EXPECT_EQ(server.logCount("outside"), 4u) << ::testing::PrintToString(server.log());
}

TEST(RoomServerHostile, OneMemberCannotMakeARoomUnjoinable) {
    room::RoomServer::Options options;
    options.messagesPerSecond = 5000;  // the budgets are not what this is about
    options.bytesPerSecond = 8 * 1024 * 1024;
    ServerThread server(options);
    RawRoomClient hog(server.port());
    hog.join("r");
    ASSERT_TRUE(hog.expect(Kind::Joined));
    std::vector<std::uint8_t> spawns;
    constexpr int kTried = 999;
    for (int i = 1; i <= kTried; ++i) {
        const auto f = room::frame(Kind::Spawn, hog.id() * room::kViewsPerPlayer + i, 0,
                                   nlohmann::json{{"template", "PlayerSp"}, {"data", std::string(1000, 'd')}});
        spawns.insert(spawns.end(), f.begin(), f.end());
    }
    hog.sendBytes(spawns);
    std::size_t refused = 0;
    while (auto m = hog.next(500ms)) refused += m->kind == Kind::Refused;
    EXPECT_GT(refused, 0u);
    EXPECT_FALSE(hog.closedByServer(100ms));  // refused, not dropped

    RawRoomClient joiner(server.port());
    joiner.join("r");
    ASSERT_TRUE(joiner.expect(Kind::Joined, 5000ms)) << ::testing::PrintToString(server.log());
    std::size_t copies = 0;
    while (auto m = joiner.next(500ms)) copies += m->kind == Kind::Spawned;
    EXPECT_EQ(copies, kTried - refused);
    EXPECT_FALSE(joiner.closedByServer(100ms));
    EXPECT_EQ(server.logCount("dropped"), 0u);
}

TEST(RoomServerHostile, BurstsWithinTheRateAreServed) {
    ServerThread server;
    RawRoomClient sender(server.port()), watcher(server.port());
    for (RawRoomClient* c : {&sender, &watcher}) {
        c->join("r");
        ASSERT_TRUE(c->expect(Kind::Joined));
    }
    sender.spawn(sender.viewId());
    ASSERT_TRUE(watcher.expect(Kind::Spawned));
    // 150 now and 150 nine tenths of a second later: 300 within one second, but within what a
    // bucket of one second's allowance (200), refilled at 200 a second, lets through.
    auto burst = [&] {
        std::vector<std::uint8_t> many;
        for (int i = 0; i < 150; ++i) {
            const auto f = room::frame(Kind::Transform, sender.viewId(), 0, std::vector<float>{float(i), 0, 0, 0});
            many.insert(many.end(), f.begin(), f.end());
        }
        sender.sendBytes(many);
    };
    burst();
    std::this_thread::sleep_for(900ms);
    burst();
    std::size_t moved = 0;
    while (auto m = watcher.next(500ms)) moved += m->kind == Kind::Moved;
    EXPECT_EQ(moved, 300u);
    EXPECT_FALSE(sender.closedByServer(100ms)) << ::testing::PrintToString(server.log());
}

TEST(RoomServerHostile, ATrickleOfTinyReadsIsChargedAsAFlood) {
    ServerThread server;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), server.port()));
    socket.set_option(asio::ip::tcp::no_delay(true));
    // Transform frames, one byte per write: every byte its own read on the server.
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < 1500) {
        const auto f = room::frame(Kind::Leave, 0, 0);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    std::error_code ec;
    for (std::uint8_t byte : bytes) {
        asio::write(socket, asio::buffer(&byte, 1), ec);
        if (ec) break;
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(waitFor([&] { return server.logCount("dropped (flood") == 1; }, 3000ms))
        << ::testing::PrintToString(server.log());
}

TEST(RoomServerHostile, WhatPeersSendCannotForgeOrCutLogLines) {
    ServerThread server;
    RawRoomClient c(server.port());
    c.join("a\nb 127.0.0.1:1 player 9 dropped (forged)");
    ASSERT_TRUE(c.expect(Kind::Joined));
    c.join(std::string("cut\0here", 8));
    ASSERT_TRUE(c.expect(Kind::Joined));
    c.spawn(c.viewId(), "Boss\r\x1b[2J");
    ASSERT_TRUE(c.expect(Kind::Refused));
    const auto log = server.log();
    for (const std::string& line : log)
        for (unsigned char ch : line) EXPECT_FALSE(ch < 0x20 || ch == 0x7f) << ::testing::PrintToString(line);
    EXPECT_EQ(server.logCount("joined room \"a\\nb 127.0.0.1:1 player 9 dropped (forged)\""), 1u)
        << ::testing::PrintToString(log);
    EXPECT_EQ(server.logCount("joined room \"cut\\x00here\""), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(server.logCount("template \"Boss\\r\\x1b[2J\" is not allowed"), 1u) << ::testing::PrintToString(log);
}

TEST(RoomServerHostile, PlayerNumbersAreUsedAgainSoChurnCannotExhaustThem) {
    static_assert(static_cast<std::int64_t>(room::RoomServer::kMaxPlayerNumber + 1) * room::kViewsPerPlayer - 1 <= INT32_MAX);
    room::RoomServer::Options options;
    options.maxPlayerNumber = 3;
    ServerThread server(options);
    auto players = [&] {
        std::size_t n = 0;
        server.onServerThread([&] { n = server.server().playerCount(); });
        return n;
    };
    RawRoomClient a(server.port());
    std::set<std::int32_t> seen{a.id()};
    for (int i = 0; i < 30; ++i) {
        RawRoomClient churn(server.port());
        EXPECT_GE(churn.id(), 1);
        EXPECT_LE(churn.id(), 3);
        EXPECT_NE(churn.id(), a.id());
        seen.insert(churn.id());
        churn.join("r");
        ASSERT_TRUE(churn.expect(Kind::Joined));
        churn.close();
        ASSERT_TRUE(waitFor([&] { return players() == 1; }));
    }
    EXPECT_EQ(seen.size(), 3u);
    // With every number in use, a newcomer is turned away and the others are not disturbed.
    RawRoomClient b(server.port()), c(server.port());
    asio::io_context io;
    asio::ip::tcp::socket extra(io);
    extra.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), server.port()));
    std::uint8_t byte = 0;
    std::error_code ec;
    extra.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_EQ(ec, asio::error::eof);
    EXPECT_EQ(server.logCount("no player number free"), 1u) << ::testing::PrintToString(server.log());
    EXPECT_EQ(players(), 3u);
}

TEST(RoomServerHostile, ConnectionsAreCappedPerAddressAndInAll) {
    room::RoomServer::Options options;
    options.maxConnectionsPerAddress = 2;
    options.maxConnections = 3;
    ServerThread server(options);
    asio::io_context io;
    // A connection from a loopback address of the test's choosing; true when the server welcomes it.
    auto connect = [&](const char* from, std::unique_ptr<asio::ip::tcp::socket>& out) {
        out = std::make_unique<asio::ip::tcp::socket>(io);
        out->open(asio::ip::tcp::v4());
        out->bind(asio::ip::tcp::endpoint(asio::ip::make_address(from), 0));
        out->connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), server.port()));
        pollfd p{out->native_handle(), POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0) return false;
        std::uint8_t buffer[64];
        std::error_code ec;
        return out->read_some(asio::buffer(buffer), ec) > 0 && !ec;
    };
    std::unique_ptr<asio::ip::tcp::socket> a1, a2, a3, b1, b2, b3;
    EXPECT_TRUE(connect("127.0.0.1", a1));
    EXPECT_TRUE(connect("127.0.0.1", a2));
    EXPECT_FALSE(connect("127.0.0.1", a3));  // a third from one address
    EXPECT_TRUE(connect("127.0.0.2", b1));
    EXPECT_FALSE(connect("127.0.0.2", b2));  // a fourth in all
    a1.reset();
    EXPECT_TRUE(waitFor([&] {
        std::size_t n = 0;
        server.onServerThread([&] { n = server.server().playerCount(); });
        return n == 2;
    }));
    EXPECT_TRUE(connect("127.0.0.2", b3));
    EXPECT_EQ(server.logCount("turned away"), 2u) << ::testing::PrintToString(server.log());
}

TEST(RoomServerHostile, ARestartedServerListensOnThePortItsConnectionsJustLeft) {
    asio::io_context io;
    room::RoomServer::Options options;
    options.log = [](std::string_view) {};
    std::uint16_t port = 0;
    {
        room::RoomServer first(io, options);
        ASSERT_FALSE(first.listen());
        port = first.port();
        asio::ip::tcp::socket client(io);
        client.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
        io.run_for(100ms);  // accepted and welcomed
        first.stop();       // the server closes first: its side of the connection waits in TIME_WAIT
        // The client reads to the end (unread bytes would make its close a reset, which leaves
        // no TIME_WAIT), then closes.
        std::error_code ec;
        std::uint8_t buffer[256];
        while (!ec) client.read_some(asio::buffer(buffer), ec);
        client.close(ec);
    }
    options.port = port;
    room::RoomServer second(io, options);
    EXPECT_FALSE(second.listen());
    EXPECT_EQ(second.port(), port);
}

const std::string kServer = TUMBLET_BINARY_DIR "/app/roomserver/tumblet-roomserver";

TEST(RoomServerHostile, OutOfDescriptorsTheServerBacksOffAndAcceptsAgainWhenTheyFree) {
    // A limit of 24 descriptors: the server's own take a few, so 30 clients run it out.
    ChildProcess server({"/bin/sh", "-c", "ulimit -n 24 && exec \"$0\" --port 0", kServer});
    const auto listening = server.waitForLine("listening on 127.0.0.1:");
    ASSERT_TRUE(listening) << ::testing::PrintToString(server.lines());
    const auto port = static_cast<std::uint16_t>(std::stoi(listening->substr(listening->rfind(':') + 1)));
    asio::io_context io;
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> clients;
    for (int i = 0; i < 30; ++i) {
        clients.push_back(std::make_unique<asio::ip::tcp::socket>(io));
        clients.back()->connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
    }
    ASSERT_TRUE(server.waitForLine("accept failed"));
    std::this_thread::sleep_for(1000ms);
    clients.clear();
    RawRoomClient late(port);  // welcomed once descriptors are free again
    late.join("r");
    EXPECT_TRUE(late.expect(Kind::Joined));
    EXPECT_TRUE(server.waitForLine("accepting again"));
    std::size_t failed = 0;
    for (const auto& line : server.lines()) failed += line.find("accept failed") != std::string::npos;
    EXPECT_LE(failed, 2u) << "one line for each episode, not one for each try";
}

TEST(RoomServerHostile, ALogPipeNobodyReadsDoesNotStopTheRelay) {
    ChildProcess server({kServer, "--port", "0"});
    const auto listening = server.waitForLine("listening on 127.0.0.1:");
    ASSERT_TRUE(listening) << ::testing::PrintToString(server.lines());
    const auto port = static_cast<std::uint16_t>(std::stoi(listening->substr(listening->rfind(':') + 1)));
    // From here on nobody reads the server's standard error. Refused joins write a line each: far
    // more than a pipe holds.
    std::vector<std::unique_ptr<RawRoomClient>> noisy;
    for (int i = 0; i < 20; ++i) {
        noisy.push_back(std::make_unique<RawRoomClient>(port));
        std::vector<std::uint8_t> joins;
        for (int j = 0; j < 150; ++j) {
            const auto f =
                room::frame(Kind::JoinOrCreate, 0, 0, nlohmann::json{{"room", std::string(100, 'n')}, {"maxPlayers", 4}});
            joins.insert(joins.end(), f.begin(), f.end());
        }
        noisy.back()->sendBytes(joins);
    }
    RawRoomClient a(port), b(port);
    for (RawRoomClient* c : {&a, &b}) {
        c->join("r");
        ASSERT_TRUE(c->expect(Kind::Joined));
    }
    a.spawn(a.viewId());
    ASSERT_TRUE(b.expect(Kind::Spawned));
    for (int i = 0; i < 20; ++i) {
        a.move(a.viewId(), float(i), 0);
        ASSERT_TRUE(b.expect(Kind::Moved, 2000ms)) << i;
    }
    EXPECT_TRUE(server.waitForLine("log lines dropped"));
}

}  // namespace
}  // namespace tumblet::test
