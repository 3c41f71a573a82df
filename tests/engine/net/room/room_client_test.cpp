// The room service of the engine against a room server on loopback: connect, the callbacks, join,
// a spawned copy seen by another player, another player's copy made, moved and removed here, every
// remote copy removed when the connection is lost, and the embedded server a second client joins.

#include "tests/engine/net/room/RawRoomClient.h"
#include "tests/support/EngineTest.h"

#include "engine/net/NetworkView.h"
#include "engine/net/RoomService.h"

#include <gtest/gtest.h>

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
        writeAsset("templates/PlayerSp.json", R"({"name": "PlayerSp", "components": [{"type": "NetworkView"}, {"type": "Rigidbody2D"}]})");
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
    EXPECT_EQ(moved->floats.size(), 4u);  // x 4; y as the body falls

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

} // namespace
} // namespace tumblet::test
