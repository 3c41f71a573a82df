// The room service of the engine against a room server on loopback: connect, the callbacks, join,
// a spawned copy seen by another player, another player's copy made, moved and removed here, every
// remote copy removed when the connection is lost, the embedded server a second client joins, and
// a redirect to the server that holds the room followed, and a connect that ends after connect()
// returned (the browser's).

#include "tests/engine/net/DeferredTransport.h"
#include "tests/engine/net/room/MemoryDirectory.h"
#include "tests/engine/net/room/RawRoomClient.h"
#include "tests/support/EngineTest.h"

#include "engine/anim/Animator.h"
#include "engine/net/NetworkView.h"
#include "engine/net/RoomService.h"
#include "engine/reflect/TypeBuilder.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <asio.hpp>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace tumblet::test {
namespace {

using room::Kind;

/// Records the callbacks; joins "rooms" when connected and spawns "PlayerSp" when joined.
class Joiner : public RoomCallbacks {
    TUMBLET_COMPONENT(Joiner)
public:
    std::vector<std::string> calls;
    Ref<GameObject> spawned;
    void onConnectedToMaster() override {
        RoomCallbacks::onConnectedToMaster();
        calls.push_back("connected");
        RoomService::joinOrCreateRoom("rooms", RoomOptions{4});
    }
    void onJoinedRoom() override {
        RoomCallbacks::onJoinedRoom();
        calls.push_back("joined");
        spawned = Ref<GameObject>(&RoomService::instantiate("PlayerSp", {1, 2, 0}, Quat::identity()));
    }
};
TUMBLET_REFLECT(Joiner) {}

class RoomClient : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeAsset("templates/PlayerSp.json",
                   R"({"name": "PlayerSp", "components": [{"type": "NetworkView"}, {"type": "Rigidbody2D"}]})");
    }
    template <typename Pred>
    bool framesUntil(Pred pred, int max = 300) {
        for (int i = 0; i < max; ++i) {
            if (pred()) return true;
            frames(1);
            std::this_thread::sleep_for(2ms);
        }
        return pred();
    }
    /// Runs frames until `pred` holds or `limit` of wall time has passed: for work whose pace is
    /// the machine's (a sanitized build runs a flood many times slower), not a count of frames.
    template <typename Pred>
    bool framesWithin(Pred pred, std::chrono::steady_clock::duration limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred() && std::chrono::steady_clock::now() < end) {
            frames(1);
            std::this_thread::sleep_for(2ms);
        }
        return pred();
    }
    std::vector<GameObject*> named(const std::string& name) {
        std::vector<GameObject*> out;
        for (NetworkView* v : engine->findObjectsOfType<NetworkView>())
            if (v->gameObject().name() == name) out.push_back(&v->gameObject());
        return out;
    }
};

TEST_F(RoomClient, JoinsSpawnsAndMirrorsAnotherPlayersCopyUntilTheConnectionIsLost) {
    auto server = std::make_unique<ServerThread>();
    Joiner& joiner = engine->createObject("Lang").addComponent<Joiner>();
    RoomSettings settings;
    settings.port = server->port();
    settings.embeddedServer = false;
    ASSERT_TRUE(RoomService::get().connect(settings));
    EXPECT_EQ(RoomService::currentRoom(), nullptr);
    ASSERT_TRUE(framesUntil([&] { return joiner.spawned.get() != nullptr; }));
    EXPECT_EQ(joiner.calls, (std::vector<std::string>{"connected", "joined"}));
    ASSERT_NE(RoomService::currentRoom(), nullptr);
    EXPECT_EQ(RoomService::currentRoom()->description, "rooms 1/4");
    GameObject& ours = *joiner.spawned;
    EXPECT_EQ(ours.name(), "PlayerSp");
    EXPECT_FALSE(NetworkView::ownedByOther(ours));

    RawRoomClient other(server->port());
    other.join("rooms");
    ASSERT_TRUE(other.expect(Kind::Joined));
    const auto seen = other.expect(Kind::Spawned);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->fields["template"], "PlayerSp");
    EXPECT_EQ(seen->command, RoomService::localPlayerId());
    ASSERT_TRUE(framesUntil([&] { return RoomService::currentRoom()->description == "rooms 2/4"; }));

    // Our copy's moves reach the other player.
    ours.transform().setPosition({4, 2, 0});
    frames(10);
    std::optional<room::Message> moved;
    while ((moved = other.expect(Kind::Moved, 500ms)) && moved->floats[0] != 4) {}
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->floats, (std::vector<float>{4, moved->floats[1], 0, 0, 1, 1}));  // y as the body falls; then its scale

    // The other player's copy appears here, named as its template, driven by replication.
    other.spawn(other.viewId(), "PlayerSp", -3, 0);
    ASSERT_TRUE(framesUntil([&] { return named("PlayerSp").size() == 2; }));
    GameObject* remote = nullptr;
    for (GameObject* g : named("PlayerSp"))
        if (g != &ours) remote = g;
    ASSERT_NE(remote, nullptr);
    EXPECT_TRUE(NetworkView::ownedByOther(*remote));
    EXPECT_EQ(remote->getComponent<NetworkView>()->ownerId, other.id());
    other.move(other.viewId(), -1, 0.5f);
    ASSERT_TRUE(framesUntil([&] { return std::abs(remote->transform().position().x + 1) < 0.01f; }));
    EXPECT_NEAR(remote->transform().position().y, 0.5f, 0.01f);

    // Its owner drops: its copy goes.
    other.close();
    ASSERT_TRUE(framesUntil([&] { return named("PlayerSp").size() == 1; }));

    // A third player's copy, then the server goes away: every remote copy is removed.
    RawRoomClient third(server->port());
    third.join("rooms");
    ASSERT_TRUE(third.expect(Kind::Joined));
    third.spawn(third.viewId());
    ASSERT_TRUE(framesUntil([&] { return named("PlayerSp").size() == 2; }));
    server.reset();
    ASSERT_TRUE(framesUntil([&] { return !RoomService::isConnected(); }));
    frames(1);
    EXPECT_EQ(named("PlayerSp"), std::vector<GameObject*>{&ours});
    EXPECT_EQ(RoomService::currentRoom(), nullptr);
}

TEST_F(RoomClient, ACopysFacingAndAnimationTravelWithItsTransform) {
    // Three states: two looping ones chosen by "speed", and a one-shot swing that "atk" starts.
    writeAsset("anim/duck.json", R"({
        "parameters": [{"name": "speed", "type": "int"}, {"name": "atk", "type": "trigger"}, {"name": "jump", "type": "bool"}],
        "defaultState": "idle",
        "states": [
            {"name": "idle", "clip": "loop", "transitions": [{"to": "walk", "conditions": [{"parameter": "speed", "mode": "greater", "value": 0}]}]},
            {"name": "walk", "clip": "loop", "transitions": [{"to": "idle", "conditions": [{"parameter": "speed", "mode": "less", "value": 1}]}]},
            {"name": "swing", "clip": "once", "transitions": [{"to": "idle", "exitTime": 1}]}],
        "anyState": [{"to": "swing", "conditions": [{"parameter": "atk"}]}],
        "clips": {"loop": {"length": 1, "loop": true, "curves": []}, "once": {"length": 1, "curves": []}}})");
    writeAsset("templates/PlayerSp.json", R"({"name": "PlayerSp", "components": [
        {"type": "NetworkView", "localOnly": ["PlayerSp/Controls"]}, {"type": "Rigidbody2D", "gravityScale": 0},
        {"type": "Animator", "controller": "anim/duck.json"}], "children": [{"name": "Controls"}]})");
    ServerThread server;
    Joiner& joiner = engine->createObject("Lang").addComponent<Joiner>();
    RoomSettings settings;
    settings.port = server.port();
    settings.embeddedServer = false;
    ASSERT_TRUE(RoomService::get().connect(settings));
    ASSERT_TRUE(framesUntil([&] { return joiner.spawned.get() != nullptr; }));
    GameObject& ours = *joiner.spawned;
    RawRoomClient other(server.port());
    other.join("rooms");
    ASSERT_TRUE(other.expect(Kind::Joined));
    ASSERT_TRUE(other.expect(Kind::Spawned));

    // Ours faces left and walks: the update carries the scale, the state and the parameters but
    // not the trigger.
    ours.transform().setLocalScale({-1, 1, 1});
    ours.getComponent<Animator>()->setInteger("speed", 1);
    std::optional<room::Message> moved;
    for (int i = 0; i < 100 && !(moved && moved->floats.size() == 10 && moved->floats[6] == 1); ++i) {
        frames(1);
        moved = other.expect(Kind::Moved, 20ms);
    }
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->floats.size(), 10u);
    EXPECT_EQ(std::vector<float>(moved->floats.begin() + 4, moved->floats.begin() + 6), (std::vector<float>{-1, 1}));
    EXPECT_EQ(moved->floats[6], 1);                                                                             // "walk"
    EXPECT_EQ(std::vector<float>(moved->floats.begin() + 8, moved->floats.end()), (std::vector<float>{1, 0}));  // speed, jump

    // The other player's copy: its controls are off here, ours stay on.
    other.spawn(other.viewId(), "PlayerSp", 3, 0);
    ASSERT_TRUE(framesUntil([&] { return named("PlayerSp").size() == 2; }));
    GameObject* remote = named("PlayerSp")[0] == &ours ? named("PlayerSp")[1] : named("PlayerSp")[0];
    EXPECT_TRUE(ours.transform().find("Controls")->gameObject().activeSelf());
    EXPECT_FALSE(remote->transform().find("Controls")->gameObject().activeSelf());
    Animator& anim = *remote->getComponent<Animator>();
    auto update = [&](std::vector<float> state) {
        std::vector<float> floats{3, 0, 0, 0};
        floats.insert(floats.end(), state.begin(), state.end());
        other.sendBytes(room::frame(Kind::Transform, other.viewId(), 0, floats));
    };
    // Its owner's facing and walk show here.
    update({-1, 1, 1, 5, 1, 0});
    ASSERT_TRUE(framesUntil([&] { return anim.isInState("walk"); }));
    EXPECT_EQ(remote->transform().localScale().x, -1);
    EXPECT_EQ(anim.getInteger("speed"), 1);
    frames(5);
    EXPECT_TRUE(anim.isInState("walk")) << "the copy's own transitions go by the owner's parameters";
    // A one-shot state starts; entered again by its owner, it starts again.
    update({1, 1, 2, 6, 0, 0});
    ASSERT_TRUE(framesUntil([&] { return anim.isInState("swing"); }));
    frames(10);
    EXPECT_GT(anim.normalizedTime(), 0.1f);
    update({1, 1, 2, 8, 0, 0});
    ASSERT_TRUE(framesUntil([&] { return anim.isInState("swing") && anim.normalizedTime() < 0.1f; }));
    // An update of the transform alone moves the copy and leaves the rest as it is.
    other.move(other.viewId(), 4, 0);
    ASSERT_TRUE(framesUntil([&] { return std::abs(remote->transform().position().x - 4) < 0.01f; }));
    EXPECT_EQ(remote->transform().localScale().x, 1);
    EXPECT_TRUE(anim.isInState("swing"));
}

TEST_F(RoomClient, WithNoServerTheGameServesTheRoomAndASecondClientJoinsIt) {
    std::uint16_t port = 0;
    {
        asio::io_context io;
        asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        port = probe.local_endpoint().port();
    }
    Joiner& joiner = engine->createObject("Lang").addComponent<Joiner>();
    RoomSettings settings;
    settings.port = port;
    settings.connectTimeout = 500ms;
    ASSERT_TRUE(RoomService::get().connect(settings));
    EXPECT_EQ(RoomService::get().embeddedServerPort(), port);
    ASSERT_TRUE(framesUntil([&] { return joiner.spawned.get() != nullptr; }));

    RawRoomClient second(port);
    second.join("rooms");
    const auto joined = second.expect(Kind::Joined);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->fields["description"], "rooms 2/4");
    EXPECT_TRUE(second.expect(Kind::Spawned));
    EXPECT_FALSE(logLinesWith("serving it in this game").empty());
    RoomService::get().disconnect();
    EXPECT_TRUE(second.closedByServer());
}

TEST_F(RoomClient, ARedirectIsFollowedToTheServerThatHoldsTheRoom) {
    auto shared = std::make_shared<MemoryDirectory::Shared>();
    std::vector<std::unique_ptr<ServerThread>> servers;
    for (int i = 0; i < 2; ++i) {
        auto& s = *servers.emplace_back(std::make_unique<ServerThread>());
        s.onServerThread([&] {
            s.server().useDirectory(std::make_shared<MemoryDirectory>(shared, room::ServerAddress{"127.0.0.1", s.port(), 0}));
        });
    }
    RawRoomClient holder(servers[1]->port());
    holder.join("rooms");
    ASSERT_TRUE(holder.expect(Kind::Joined));

    Joiner& joiner = engine->createObject("Lang").addComponent<Joiner>();
    RoomSettings settings;
    settings.port = servers[0]->port();
    settings.embeddedServer = false;
    ASSERT_TRUE(RoomService::get().connect(settings));
    ASSERT_TRUE(framesUntil([&] { return joiner.spawned.get() != nullptr; }));
    // One connected and one joined callback, though two servers welcomed it.
    EXPECT_EQ(joiner.calls, (std::vector<std::string>{"connected", "joined"}));
    EXPECT_EQ(RoomService::currentRoom()->description, "rooms 2/4");
    const auto seen = holder.expect(Kind::Spawned);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->command, RoomService::localPlayerId());
    EXPECT_EQ(servers[0]->logCount("sent to 127.0.0.1:"), 1u);
    EXPECT_FALSE(logLinesWith(fmt::format("room \"rooms\" is on 127.0.0.1:{}; connecting there", servers[1]->port())).empty());
    RoomService::get().disconnect();
}

TEST_F(RoomClient, WhatTheOldServerSentAfterItsRedirectIsNotApplied) {
    // A server that welcomes, redirects at once and then announces another player's copy, all in
    // one write: once the client has moved to the new server, the rest of the old one's batch is
    // stale and must not make a copy here.
    ServerThread holder;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::thread old([&] {
        asio::ip::tcp::socket socket = acceptor.accept();
        std::vector<std::uint8_t> all;
        auto add = [&all](const std::vector<std::uint8_t>& f) { all.insert(all.end(), f.begin(), f.end()); };
        add(room::frame(Kind::Welcome, 7, 0));
        add(room::frame(Kind::Redirect, 0, 0,
                        nlohmann::json{{"room", "rooms"}, {"host", "127.0.0.1"}, {"port", holder.port()}, {"wsPort", 0}}));
        add(room::frame(Kind::Spawned, 9001, 9, nlohmann::json{{"template", "PlayerSp"}, {"x", 5}, {"y", 0}, {"z", 0}}));
        asio::write(socket, asio::buffer(all));
        // Until the client hangs up (it leaves for the holder).
        std::error_code ec;
        std::array<char, 256> sink{};
        while (!ec) socket.read_some(asio::buffer(sink), ec);
    });

    Joiner& joiner = engine->createObject("Lang").addComponent<Joiner>();
    RoomSettings settings;
    settings.port = acceptor.local_endpoint().port();
    settings.embeddedServer = false;
    ASSERT_TRUE(RoomService::get().connect(settings));
    const bool joined = framesUntil([&] { return joiner.spawned.get() != nullptr; });
    frames(5);
    const std::size_t copies = named("PlayerSp").size();
    RoomService::get().disconnect();
    old.join();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joiner.calls, (std::vector<std::string>{"connected", "joined"}));
    // Only our own copy: the old server's announcement came after its redirect.
    EXPECT_EQ(copies, 1u);
}

TEST_F(RoomClient, AConnectThatEndsLaterJoinsOnceOpenAndARefusedOneIsOneLineAndLeavesTheGameOffline) {
    // The browser's transport: connect() returns while the socket still opens.
    DeferredTransport* transport = nullptr;
    RoomService::setTransportFactory([&] {
        auto t = std::make_unique<DeferredTransport>();
        transport = t.get();
        return t;
    });
    struct Reset {
        ~Reset() { RoomService::setTransportFactory({}); }
    } reset;
    auto server = std::make_unique<ServerThread>();
    Joiner& joiner = engine->createObject("Lang").addComponent<Joiner>();
    RoomSettings settings;
    settings.port = server->port();
    ASSERT_TRUE(RoomService::get().connect(settings)) << "under way";
    frames(3);
    EXPECT_TRUE(joiner.calls.empty());
    ASSERT_TRUE(transport && transport->connecting());
    transport->finish();
    ASSERT_TRUE(framesUntil([&] { return joiner.spawned.get() != nullptr; }));
    EXPECT_EQ(joiner.calls, (std::vector<std::string>{"connected", "joined"}));

    // Nobody listens: the late refusal is the one line a refused connect gives, no room is served
    // here (the result came too late for that), and the game is offline from the next frame on.
    RoomService::get().disconnect();
    {
        asio::io_context io;
        asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        settings.port = probe.local_endpoint().port();
    }
    ASSERT_TRUE(RoomService::get().connect(settings));
    transport->finish();
    frames(1);
    const std::string refused = fmt::format("room server 127.0.0.1:{}: ", settings.port);
    EXPECT_EQ(logLinesWith(refused).size(), 1u);
    EXPECT_TRUE(logLinesWith("serving it in this game").empty());
    EXPECT_FALSE(RoomService::isConnected());
    RoomService::joinOrCreateRoom("rooms", RoomOptions{4});
    EXPECT_EQ(logLinesWith("not connected to a room server").size(), 1u);
}

// --- a server that sends what the test says ------------------------------------------------------

/// A loopback server for one client that writes `bytes` to it once connected, then reads until
/// the client hangs up; written in the test so that any server (or one a redirect names) can be
/// played. Bounded: everything stops after 20 s or when the object goes.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {
        m_acceptor.async_accept(m_peer, [this](std::error_code ec) {
            if (ec) return;
            asio::async_write(m_peer, asio::buffer(m_bytes), [this](std::error_code, std::size_t n) {
                m_written = n;
                readOn();
            });
        });
        m_thread = std::thread([this] { m_io.run_for(20s); });
    }
    ~ScriptedServer() {
        m_io.stop();
        m_thread.join();
    }
    std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    void readOn() {
        m_peer.async_read_some(asio::buffer(m_sink), [this](std::error_code ec, std::size_t) {
            if (!ec) readOn();
        });
    }
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor{m_io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    asio::ip::tcp::socket m_peer{m_io};
    std::vector<std::uint8_t> m_bytes;
    std::array<char, 4096> m_sink{};
    std::atomic<std::size_t> m_written{0};
    std::thread m_thread;
};

std::vector<std::uint8_t> joined(std::vector<std::vector<std::uint8_t>> frames) {
    std::vector<std::uint8_t> all;
    for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
    return all;
}

struct BadServerMessage {
    const char* name;
    std::vector<std::uint8_t> message;  // sent after Welcome and Joined
    bool closes;                        // the session cannot be trusted: the connection closes
    const char* logged;
};

class BadServerMessages : public RoomClient, public ::testing::WithParamInterface<BadServerMessage> {};

TEST_P(BadServerMessages, AreDroppedWithOneLineOrCloseTheConnectionButNeverEndTheGame) {
    const BadServerMessage& c = GetParam();
    const nlohmann::json room{{"room", "rooms"}, {"description", "rooms 2/4"}, {"maxPlayers", 4}, {"players", {7, 9}}};
    ScriptedServer server(
        joined({room::frame(Kind::Welcome, 7, 0), room::frame(Kind::Joined, 7, 0, room),
                room::frame(Kind::Spawned, 9001, 9, nlohmann::json{{"template", "PlayerSp"}, {"x", 1}, {"y", 2}}), c.message,
                room::frame(Kind::RoomChanged, 0, 0, nlohmann::json{{"description", "rooms after"}})}));
    engine->createObject("Lang").addComponent<Joiner>();
    RoomSettings settings;
    settings.port = server.port();
    settings.embeddedServer = false;
    ASSERT_TRUE(RoomService::get().connect(settings));
    ASSERT_TRUE(framesUntil([&] { return !logLinesWith("room server: a message of kind").empty(); })) << c.name;
    frames(5);
    EXPECT_EQ(logLinesWith(c.logged).size(), 1u) << ::testing::PrintToString(logLinesWith("room server"));
    if (c.closes) {
        EXPECT_FALSE(RoomService::isConnected());
        EXPECT_EQ(RoomService::currentRoom(), nullptr);
    } else {
        // Dropped alone: the messages after it still apply, and the copy made before it stands where it was.
        ASSERT_TRUE(RoomService::isConnected());
        ASSERT_NE(RoomService::currentRoom(), nullptr);
        EXPECT_EQ(RoomService::currentRoom()->description, "rooms after");
        const auto copies = named("PlayerSp");
        ASSERT_EQ(copies.size(), 2u);  // ours and player 9's
        for (GameObject* g : copies) EXPECT_TRUE(std::isfinite(g->transform().position().x));
    }
    RoomService::get().disconnect();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadServerMessages,
    ::testing::Values(
        BadServerMessage{"PlayersOfTheWrongKind", room::frame(Kind::RoomChanged, 0, 0, nlohmann::json{{"players", "all"}}), true,
                         "a message of kind 107 cannot be trusted; closing the connection: \"players\" is not a list of players"},
        BadServerMessage{"PlayerNumberBeyondAnInt", room::frame(Kind::RoomChanged, 0, 0, nlohmann::json{{"players", {1e12}}}),
                         true, "\"players\" lists something that is not a player's number"},
        BadServerMessage{"DescriptionNotAText", room::frame(Kind::RoomChanged, 0, 0, nlohmann::json{{"description", 5}}), true,
                         "\"description\" is not a text"},
        BadServerMessage{"ASecondWelcomeWithoutViewIds", room::frame(Kind::Welcome, 2147483, 0), true,
                         "player number 2147483 has no view ids"},
        BadServerMessage{"SpawnedBeyondFloatRange",
                         room::frame(Kind::Spawned, 9002, 9, nlohmann::json{{"template", "PlayerSp"}, {"x", 1e39}}), false,
                         "a message of kind 104 dropped: \"x\" is not a number within the range of a float"},
        BadServerMessage{"SpawnedTemplateNotAText", room::frame(Kind::Spawned, 9002, 9, nlohmann::json{{"template", 7}}), false,
                         "\"template\" is not a text"},
        BadServerMessage{"MovedToInfinity",
                         room::frame(Kind::Moved, 9001, 9, std::vector<float>{std::numeric_limits<float>::infinity(), 0, 0, 0}),
                         false, "a message of kind 105 dropped: a number of the update is not finite"},
        BadServerMessage{"MovedToNotANumber", room::frame(Kind::Moved, 9001, 9, std::vector<float>{0, std::nanf(""), 0, 0, 1, 1}),
                         false, "a number of the update is not finite"},
        BadServerMessage{"RefusalReasonNotAText", room::frame(Kind::JoinRefused, 0, 0, nlohmann::json{{"reason", {1, 2}}}), false,
                         "a message of kind 103 dropped: \"reason\" is not a text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomClient, ARedirectIsFollowedOnlyToTheSameHostOrTheServersTheSettingsList) {
    ServerThread holder;
    auto redirect = [&](const std::string& host) {
        return joined({room::frame(Kind::Welcome, 7, 0),
                       room::frame(Kind::Redirect, 0, 0,
                                   nlohmann::json{{"room", "rooms"}, {"host", host}, {"port", holder.port()}, {"wsPort", 0}})});
    };
    // By default only the host the game connected to: "localhost" is another name.
    {
        ScriptedServer server(redirect("localhost"));
        Joiner& joiner = engine->createObject("Lang").addComponent<Joiner>();
        RoomSettings settings;
        settings.port = server.port();
        settings.embeddedServer = false;
        ASSERT_TRUE(RoomService::get().connect(settings));
        ASSERT_TRUE(framesUntil([&] { return !logLinesWith("not followed").empty(); }));
        EXPECT_EQ(logLinesWith(fmt::format("room \"rooms\": a redirect to localhost:{} not followed: not an allowed server",
                                           holder.port()))
                      .size(),
                  1u);
        EXPECT_EQ(RoomService::currentRoom(), nullptr);
        EXPECT_EQ(joiner.calls, (std::vector<std::string>{"connected"}));
        RoomService::get().disconnect();
        engine->destroy(joiner.gameObject());
        frames(1);
    }
    // A listed server is followed.
    {
        ScriptedServer server(redirect("localhost"));
        Joiner& joiner = engine->createObject("Lang").addComponent<Joiner>();
        RoomSettings settings;
        settings.port = server.port();
        settings.embeddedServer = false;
        settings.redirectServers = {"LOCALHOST:" + std::to_string(holder.port())};
        ASSERT_TRUE(RoomService::get().connect(settings));
        ASSERT_TRUE(framesUntil([&] { return joiner.spawned.get() != nullptr; }));
        EXPECT_EQ(joiner.calls, (std::vector<std::string>{"connected", "joined"}));
        RoomService::get().disconnect();
    }
    // The settings file's list.
    const RoomSettings parsed = RoomSettings::parse(R"({"redirectServers": ["rooms2.example.org", "10.0.0.2:5055"]})");
    EXPECT_EQ(parsed.redirectServers, (std::vector<std::string>{"rooms2.example.org", "10.0.0.2:5055"}));
    EXPECT_THROW(RoomSettings::parse(R"({"redirectServers": "10.0.0.2"})"), std::runtime_error);
}

TEST_F(RoomClient, AFloodWhileTheGameRunsNoFramesIsHeldBackAtTheInboxBoundAndThenAppliedInFull) {
    // 60,000 room updates of 1000 bytes (60 MB) while no frame runs (a page in the background):
    // the client stops reading at its inbox bound, so the server cannot hand it the whole flood;
    // once frames run again every update is applied, the last one last.
    std::vector<std::vector<std::uint8_t>> messages{
        room::frame(Kind::Welcome, 7, 0), room::frame(Kind::Joined, 7, 0, nlohmann::json{{"room", "rooms"}, {"players", {7}}})};
    const std::string filler(1000, 'x');
    constexpr int kUpdates = 60000;
    // A bound of wall time, generous for a sanitized build: the test ends as soon as the last
    // update is applied.
    constexpr auto kFloodLimit = 120s;
    for (int i = 0; i < kUpdates; ++i)
        messages.push_back(
            room::frame(Kind::RoomChanged, 0, 0, nlohmann::json{{"description", i + 1 == kUpdates ? "last" : filler}}));
    const std::vector<std::uint8_t> all = joined(std::move(messages));
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    std::atomic<std::size_t> written{0};
    std::atomic<bool> stop{false};
    std::thread server([&] {
        std::error_code ec;
        asio::ip::tcp::socket peer(io);
        acceptor.accept(peer, ec);
        peer.non_blocking(true, ec);
        // Writes what the client takes, for at most as long as the test waits for the last update.
        const auto end = std::chrono::steady_clock::now() + kFloodLimit;
        while (!ec && !stop && written < all.size() && std::chrono::steady_clock::now() < end) {
            const std::size_t n = peer.write_some(asio::buffer(all.data() + written, all.size() - written), ec);
            if (ec == asio::error::would_block) {
                ec = {};
                std::this_thread::sleep_for(1ms);
            }
            written += n;
        }
        // Open until the test ends: a close would end the room before the test sees its last update.
        while (!stop && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Join() {
            stop = true;
            t.join();
        }
    } join{stop, server};
    RoomSettings settings;
    settings.port = acceptor.local_endpoint().port();
    settings.embeddedServer = false;
    ASSERT_TRUE(RoomService::get().connect(settings));
    std::this_thread::sleep_for(1500ms);  // no frame runs
    EXPECT_LT(written.load(), all.size() / 2) << "the client read the flood without bound";
    ASSERT_TRUE(framesWithin([&] { return RoomService::currentRoom() && RoomService::currentRoom()->description == "last"; },
                             kFloodLimit))
        << written.load() << " of " << all.size() << " bytes written; " << ::testing::PrintToString(logLinesWith("room"));
    EXPECT_EQ(written.load(), all.size());
    RoomService::get().disconnect();
}

}  // namespace
}  // namespace tumblet::test
