// The Redis room directory with a Redis server that the test starts on loopback: room servers that
// share it send clients to the room's one server; the rooms of a server that dies (killed, so it
// gives nothing up) expire with their time to live and are made afresh on another; with no Redis a
// join is refused and nothing hangs.

#include "tests/engine/net/ChildProcess.h"
#include "tests/engine/net/room/RawRoomClient.h"

#include "engine/net/redis/RedisRoomDirectory.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tumblet::test {
namespace {

using redis::RedisRoomDirectory;
using room::Kind;

/// A port free on loopback just now (the system picks it; the caller binds it soon after).
std::uint16_t freePort() {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return probe.local_endpoint().port();
}

/// redis-server on loopback, keeping nothing on disk.
class RedisServer {
public:
    RedisServer() {
        for (int attempt = 0; attempt < 5 && !m_process; ++attempt) {
            const std::uint16_t port = freePort();
            if (auto p = start(port)) {
                m_process = std::move(p);
                m_port = port;
            }
        }
        if (!m_process) throw std::runtime_error("redis-server did not start");
    }
    std::uint16_t port() const { return m_port; }
    /// Stops it (SIGSTOP: it holds its connections and answers nothing) or lets it go on.
    void pause() { m_process->signal(SIGSTOP); }
    void resume() { m_process->signal(SIGCONT); }
    /// Kills it; start() brings up an empty one on the same port.
    void kill() { m_process.reset(); }
    void restart() {
        kill();
        for (int attempt = 0; attempt < 20 && !m_process; ++attempt) {
            m_process = start(m_port);
            if (!m_process) std::this_thread::sleep_for(100ms);
        }
        if (!m_process) throw std::runtime_error("redis-server did not start again");
    }
    /// Runs one command through redis-cli; its output.
    std::string cli(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{"redis-cli", "-p", std::to_string(m_port)};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess p(argv);
        const auto line = p.waitForLine("", 3000ms);
        p.wait();
        return line.value_or("");
    }

private:
    static std::unique_ptr<ChildProcess> start(std::uint16_t port) {
        auto p = std::make_unique<ChildProcess>(std::vector<std::string>{"redis-server", "--port", std::to_string(port), "--bind",
                                                                         "127.0.0.1", "--save", "", "--appendonly", "no"});
        if (!p->waitForLine("Ready to accept connections", 3000ms)) return nullptr;
        return p;
    }
    std::unique_ptr<ChildProcess> m_process;
    std::uint16_t m_port = 0;
};

std::shared_ptr<RedisRoomDirectory> directoryFor(std::uint16_t redisPort, std::uint16_t serverPort,
                                                 std::chrono::milliseconds ttl) {
    RedisRoomDirectory::Options o;
    o.host = "127.0.0.1";
    o.port = redisPort;
    o.self = room::ServerAddress{"127.0.0.1", serverPort, 0};
    o.timeToLive = ttl;
    return std::make_shared<RedisRoomDirectory>(o);
}

/// The first answer to a join of "rooms" on `port`: Joined, JoinRefused or Redirect.
std::optional<room::Message> askFor(std::uint16_t port, std::unique_ptr<RawRoomClient>& client) {
    client = std::make_unique<RawRoomClient>(port);
    client->join("rooms");
    std::optional<room::Message> m;
    while ((m = client->next()) && m->kind != Kind::Joined && m->kind != Kind::JoinRefused && m->kind != Kind::Redirect) {}
    return m;
}

class RedisDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ChildProcess::onPath("redis-server")) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh)";
        m_redis = std::make_unique<RedisServer>();
    }
    std::unique_ptr<RedisServer> m_redis;
};

TEST_F(RedisDirectory, TheRoomsOfAServerThatDiedAreMadeAfreshElsewhereAfterTheTimeToLive) {
    const std::string binary = TUMBLET_BINARY_DIR "/app/roomserver/tumblet-roomserver";
    if (::access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "tumblet-roomserver is not built";
    // Server one: the executable, with a time to live of 1.5 s.
    const std::uint16_t onePort = freePort();
    ChildProcess one({binary, "--port", std::to_string(onePort), "--ws-port", "0", "--redis",
                      fmt::format("127.0.0.1:{}", m_redis->port()), "--public-address", fmt::format("127.0.0.1:{}", onePort),
                      "--directory-ttl", "1.5"});
    ASSERT_TRUE(one.waitForLine("room directory: Redis")) << ::testing::PrintToString(one.lines());
    const auto wsLine = one.waitForLine("listening for WebSocket on 127.0.0.1:");
    ASSERT_TRUE(wsLine);
    const int oneWsPort = std::stoi(wsLine->substr(wsLine->rfind(':') + 1));
    // Server two: in this process.
    ServerThread two;
    two.onServerThread([&] { two.server().useDirectory(directoryFor(m_redis->port(), two.port(), 1500ms)); });

    std::unique_ptr<RawRoomClient> first, second, third;
    auto m = askFor(onePort, first);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->kind, Kind::Joined);
    m = askFor(two.port(), second);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->kind, Kind::Redirect);
    EXPECT_EQ(m->fields["port"], onePort);
    EXPECT_EQ(m->fields["wsPort"], oneWsPort);  // where a browser goes
    m = askFor(onePort, second);                // followed
    ASSERT_TRUE(m);
    ASSERT_EQ(m->kind, Kind::Joined);
    EXPECT_EQ(m->fields["description"], "rooms 2/4");
    // The heartbeat keeps the entry past its time to live.
    std::this_thread::sleep_for(2000ms);
    m = askFor(two.port(), third);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, Kind::Redirect);

    // Killed, server one renews nothing and gives nothing up: asked meanwhile, server two still
    // points at it; once the entry has expired, the room is made on server two.
    one.signal(SIGKILL);
    one.wait();
    const auto killed = std::chrono::steady_clock::now();
    m = askFor(two.port(), third);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, Kind::Redirect);
    std::optional<room::Message> made;
    while (std::chrono::steady_clock::now() - killed < 5s) {
        made = askFor(two.port(), third);
        if (made && made->kind != Kind::Redirect) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, Kind::Joined);
    EXPECT_EQ(made->fields["description"], "rooms 1/4");
    EXPECT_GE(std::chrono::steady_clock::now() - killed, 500ms);
}

TEST_F(RedisDirectory, TwoServersClaimingOneRoomAtOnceGetItForOne) {
    ServerThread a, b;
    for (ServerThread* s : {&a, &b})
        s->onServerThread([&] { s->server().useDirectory(directoryFor(m_redis->port(), s->port(), 5000ms)); });
    // Clients ask both servers at the same moment, many times over: each time exactly one server
    // makes the room and the other sends its client there.
    for (int round = 0; round < 20; ++round) {
        const std::string name = fmt::format("race{}", round);
        RawRoomClient toA(a.port()), toB(b.port());
        toA.join(name);
        toB.join(name);
        int joined = 0, redirected = 0;
        for (RawRoomClient* c : {&toA, &toB}) {
            std::optional<room::Message> m;
            while ((m = c->next()) && m->kind != Kind::Joined && m->kind != Kind::Redirect) {}
            ASSERT_TRUE(m) << round;
            joined += m->kind == Kind::Joined;
            redirected += m->kind == Kind::Redirect;
        }
        EXPECT_EQ(joined, 1) << round;
        EXPECT_EQ(redirected, 1) << round;
    }
}

TEST_F(RedisDirectory, AStalledRedisHasEveryJoinAnsweredInTimeAndTheServerStopsQuickly) {
    auto server = std::make_unique<ServerThread>();
    server->onServerThread([&] { server->server().useDirectory(directoryFor(m_redis->port(), server->port(), 10000ms)); });
    std::unique_ptr<RawRoomClient> first;
    auto m = askFor(server->port(), first);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->kind, Kind::Joined);  // the directory's connection is up

    // Redis stops answering; 60 joins of rooms the server lacks each get an answer, a refusal,
    // within about the directory's timeout of 1 s, however many wait.
    m_redis->pause();
    std::vector<std::unique_ptr<RawRoomClient>> joiners;
    const auto asked = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) {
        joiners.push_back(std::make_unique<RawRoomClient>(server->port()));
        joiners.back()->join(fmt::format("stalled{}", i));
    }
    std::chrono::steady_clock::duration slowest{};
    for (auto& j : joiners) {
        const auto answer = j->expect(Kind::JoinRefused, 5000ms);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->fields["reason"], "the room directory cannot be reached");
        slowest = std::max(slowest, std::chrono::steady_clock::now() - asked);
    }
    EXPECT_LT(slowest, 2500ms);
    std::printf("[ time ] 60 joins against a stalled Redis: the last answered after %.2f s\n",
                std::chrono::duration<double>(slowest).count());

    // With 60 more joins waiting, one of them sent to the stalled Redis, the server stops within
    // 2 s (giving up its room "rooms" on the way, which Redis does not answer either).
    std::this_thread::sleep_for(600ms);
    for (auto& j : joiners) j->join("another");
    std::this_thread::sleep_for(100ms);
    const auto stopping = std::chrono::steady_clock::now();
    server->stop();
    const auto stopTook = std::chrono::steady_clock::now() - stopping;
    EXPECT_LT(stopTook, 2000ms);
    std::printf("[ time ] stopped in %.2f s with 60 joins waiting\n", std::chrono::duration<double>(stopTook).count());
    m_redis->resume();
}

TEST_F(RedisDirectory, TheFirstJoinAfterRedisRestartsIsServed) {
    ServerThread server;
    server.onServerThread([&] { server.server().useDirectory(directoryFor(m_redis->port(), server.port(), 10000ms)); });
    std::unique_ptr<RawRoomClient> first, second;
    auto m = askFor(server.port(), first);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->kind, Kind::Joined);
    // The directory's connection is dead once Redis restarts; the next join still reaches it.
    m_redis->restart();
    second = std::make_unique<RawRoomClient>(server.port());
    second->join("after");
    m = second->expect(Kind::Joined);
    ASSERT_TRUE(m) << ::testing::PrintToString(server.log());
    EXPECT_EQ(m->fields["description"], "after 1/4");
}

TEST_F(RedisDirectory, AHolderThatFindsItsRoomTakenSendsItsPlayersToTheNewHolder) {
    // Redis restarts empty and a join through server B claims "rooms" while A still has four
    // players in it: within one heartbeat A sends them to B, where three fit and one is refused as
    // from a full room. The room is one again.
    ServerThread a, b;
    for (ServerThread* s : {&a, &b})
        s->onServerThread([&] { s->server().useDirectory(directoryFor(m_redis->port(), s->port(), 1500ms)); });
    std::vector<std::unique_ptr<RawRoomClient>> onA;
    for (int i = 0; i < 4; ++i) {
        onA.push_back(std::make_unique<RawRoomClient>(a.port()));
        onA.back()->join("rooms");
        ASSERT_TRUE(onA.back()->expect(Kind::Joined)) << i;
    }
    m_redis->restart();
    // B's claim wins the race with A's next renewal (set by hand, so that the test need not race).
    m_redis->cli({"SET", RedisRoomDirectory::keyOf("rooms"),
                  fmt::format(R"({{"host":"127.0.0.1","port":{},"wsPort":0}})", b.port()), "PX", "10000"});
    RawRoomClient onB(b.port());
    onB.join("rooms");
    const auto made = onB.expect(Kind::Joined);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->fields["description"], "rooms 1/4");
    const auto split = std::chrono::steady_clock::now();

    int joined = 0, refused = 0;
    std::vector<std::unique_ptr<RawRoomClient>> followed;
    for (auto& c : onA) {
        const auto redirect = c->expect(Kind::Redirect, 3000ms);
        ASSERT_TRUE(redirect) << ::testing::PrintToString(a.log());
        EXPECT_LT(std::chrono::steady_clock::now() - split, 1500ms);  // one heartbeat of 0.5 s, and slack
        EXPECT_EQ(redirect->fields["port"], b.port());
        EXPECT_EQ(redirect->fields["room"], "rooms");
        followed.push_back(std::make_unique<RawRoomClient>(b.port()));
        followed.back()->join("rooms");
        std::optional<room::Message> m;
        while ((m = followed.back()->next()) && m->kind != Kind::Joined && m->kind != Kind::JoinRefused) {}
        ASSERT_TRUE(m);
        joined += m->kind == Kind::Joined;
        if (m->kind == Kind::JoinRefused) {
            ++refused;
            EXPECT_EQ(m->fields["reason"], "full (4/4)");
        }
    }
    EXPECT_EQ(joined, 3);
    EXPECT_EQ(refused, 1);
    std::size_t roomsOnA = 1;
    a.onServerThread([&] { roomsOnA = a.server().roomCount(); });
    EXPECT_EQ(roomsOnA, 0u);
    EXPECT_EQ(
        a.logCount("room \"rooms\" is held by 127.0.0.1:" + std::to_string(b.port()) + " now; its 4 players here are sent there"),
        1u)
        << ::testing::PrintToString(a.log());
}

TEST_F(RedisDirectory, AHolderClaimsItsRoomsAgainAsSoonAsRedisAnswers) {
    // Redis is gone over a heartbeat (every 2 s) and comes back empty: the holder, renewing every
    // quarter second while it fails, has its room's entry back well before its next heartbeat,
    // so a join through another server is sent to it rather than making a second room.
    ServerThread a, b;
    for (ServerThread* s : {&a, &b})
        s->onServerThread([&] { s->server().useDirectory(directoryFor(m_redis->port(), s->port(), 6000ms)); });
    std::unique_ptr<RawRoomClient> first, second;
    auto m = askFor(a.port(), first);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->kind, Kind::Joined);
    m_redis->kill();
    std::this_thread::sleep_for(2500ms);
    m_redis->restart();
    const auto back = std::chrono::steady_clock::now();
    std::string entry;
    while (std::chrono::steady_clock::now() - back < 3s &&
           (entry = m_redis->cli({"GET", RedisRoomDirectory::keyOf("rooms")})).empty())
        std::this_thread::sleep_for(50ms);
    const auto took = std::chrono::steady_clock::now() - back;
    EXPECT_NE(entry.find(fmt::format("\"port\":{}", a.port())), std::string::npos) << entry;
    EXPECT_LT(took, 1500ms);
    std::printf("[ time ] the room's entry was back %.2f s after Redis\n", std::chrono::duration<double>(took).count());
    m = askFor(b.port(), second);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, Kind::Redirect);
    EXPECT_EQ(a.logCount("room directory: answering again"), 1u) << ::testing::PrintToString(a.log());
    EXPECT_EQ(a.logCount("renewing every 0.25 s until it answers"), 1u);
}

TEST(RedisDirectoryDown, AJoinIsRefusedAtOnceWhenRedisIsNotThere) {
    ServerThread server;
    server.onServerThread([&] { server.server().useDirectory(directoryFor(freePort(), server.port(), 1000ms)); });
    std::unique_ptr<RawRoomClient> client;
    const auto start = std::chrono::steady_clock::now();
    const auto m = askFor(server.port(), client);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, Kind::JoinRefused);
    EXPECT_EQ(m->fields["reason"], "the room directory cannot be reached");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(server.logCount("room directory: Redis 127.0.0.1:"), 1u) << ::testing::PrintToString(server.log());
}

}  // namespace
}  // namespace tumblet::test
