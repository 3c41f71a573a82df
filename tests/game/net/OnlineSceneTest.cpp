// The scene "online" played by two headless games at once, as two players on one machine would:
// each joins "rooms" and spawns its hero; one of them walks. Each dump shows both "PlayerSp" copies,
// one its own and one the other's, the other's where its player walked it, and the room label.
// Once with a room server of the test's own, once with none, where the first game serves the room
// and the second finds the port taken and joins it.

#include "tests/engine/net/room/RawRoomClient.h"
#include "tests/support/EngineTest.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/net/NetworkView.h"
#include "engine/net/RoomService.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiSystem.h"
#include "game/net/ZaixianWanjia.h"
#include "game/platformer/hero/PlayerAnimatornContorl.h"
#include "game/platformer/hero/PlayerAtkManager.h"
#include "game/platformer/hero/PlayerContorl.h"
#include "game/platformer/hero/PlayerWeibaManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

namespace tumblet::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr float kSpawnX = -2;

struct HeroCopy {
    json object;
    bool mine = false;
    int owner = 0;
};

/// The root "PlayerSp" copies of a dump, with whose they are.
std::vector<HeroCopy> heroes(const json& dump) {
    std::vector<HeroCopy> out;
    for (const auto& o : dump["objects"]) {
        if (o["name"] != "PlayerSp" || o["path"].get<std::string>().find('/') != std::string::npos) continue;
        for (const auto& c : o["components"])
            if (c["type"] == "NetworkView")
                out.push_back({o, c["fields"]["isMine"].get<bool>(), c["fields"]["ownerId"].get<int>()});
    }
    return out;
}

const json& objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o;
    throw std::runtime_error("no " + path + " in the dump");
}

std::string labelText(const json& dump) {
    for (const auto& c : objectAt(dump, "RoomCanvas/RoomLabel")["components"])
        if (c["type"] == "Text") return c["fields"]["text"];
    return {};
}

/// A loopback port that nothing listens on (the system picks it, then it is let go).
std::uint16_t freePort() {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return probe.local_endpoint().port();
}

class OnlineScene : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { dir = makeTempDir("tumblet-online"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(OnlineScene, TwoGamesSeeBothHeroesAndTheOneThatWalks) {
    const bool ownServer = GetParam();
    std::unique_ptr<ServerThread> server;
    if (ownServer) server = std::make_unique<ServerThread>();
    const std::uint16_t port = ownServer ? server->port() : freePort();
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    // The first game walks right for 80 frames, then turns left with a tap of A; both dump at frame
    // 270 and play on to 540, so that each is still in the room while the other dumps (4.5 s of
    // room for a slow start of the second).
    std::ofstream(dir / "walk.json")
        << R"([{"frame": 90, "key": "D", "action": "down"}, {"frame": 170, "key": "D", "action": "up"},
                                            {"frame": 180, "key": "A", "action": "down"}, {"frame": 182, "key": "A", "action": "up"}])";
    const std::string common =
        "--headless --realtime --scene online --frames 540 --dump-frame 270 --room-server 127.0.0.1:" + std::to_string(port);
    int statusA = -1, statusB = -1;
    std::thread a([&] {
        statusA =
            runGame(dir / "a", common + " --input " + (dir / "walk.json").string() + " --dump " + (dir / "a/dump.json").string());
    });
    // The second starts once the first is connected: without a server of the test's, the first
    // then serves the room.
    bool connected = false;
    for (int i = 0; i < 1000 && !connected; ++i) {
        connected = readFile(dir / "a/err.txt").find("连接成功") != std::string::npos;
        if (!connected) std::this_thread::sleep_for(10ms);
    }
    std::thread b([&] { statusB = runGame(dir / "b", common + " --dump " + (dir / "b/dump.json").string()); });
    a.join();
    b.join();
    ASSERT_TRUE(connected) << readFile(dir / "a/err.txt");
    ASSERT_EQ(statusA, 0) << readFile(dir / "a/err.txt");
    ASSERT_EQ(statusB, 0) << readFile(dir / "b/err.txt");
    EXPECT_EQ(readFile(dir / "a/err.txt").find("serving it in this game") != std::string::npos, !ownServer)
        << readFile(dir / "a/err.txt");
    EXPECT_EQ(readFile(dir / "b/err.txt").find("serving it in this game"), std::string::npos) << readFile(dir / "b/err.txt");

    const json walker = json::parse(readFile(dir / "a/dump.json"));
    const json watcher = json::parse(readFile(dir / "b/dump.json"));
    for (const json* dump : {&walker, &watcher}) {
        const bool walks = dump == &walker;
        SCOPED_TRACE(walks ? "the game that walked" : "the game that stood");
        const auto copies = heroes(*dump);
        ASSERT_EQ(copies.size(), 2u) << dump->dump(1).substr(0, 2000);
        const HeroCopy& ours = copies[0].mine ? copies[0] : copies[1];
        const HeroCopy& theirs = copies[0].mine ? copies[1] : copies[0];
        ASSERT_TRUE(ours.mine);
        ASSERT_FALSE(theirs.mine);
        EXPECT_NE(ours.owner, theirs.owner);
        EXPECT_EQ(labelText(*dump), "当前房间:rooms 2/4");
        // The walker's hero went about 6 units right (in both games); the other stayed at the spawn point.
        const float walkedX = (walks ? ours : theirs).object["position"][0].get<float>();
        const HeroCopy& stood = walks ? theirs : ours;
        const float stoodX = stood.object["position"][0].get<float>();
        EXPECT_GT(walkedX, kSpawnX + 4);
        // It stands where it spawned, stepped aside by its player number.
        EXPECT_NEAR(stoodX, kSpawnX + net::ZaixianWanjia::offsetFor(stood.owner, 1.2f), 0.5f);
        EXPECT_NE(ours.owner == 1, theirs.owner == 1) << "one of the two is player 1, which stays at the spawn point";
        EXPECT_EQ((walks ? ours : theirs).object["localScale"][0], -1) << "facing left after the tap";
        EXPECT_EQ((walks ? theirs : ours).object["localScale"][0], 1);
        for (const HeroCopy* copy : {&ours, &theirs}) {
            EXPECT_EQ(copy->object["localPosition"][2], -10) << "local z from Lang";
            EXPECT_NEAR(copy->object["position"][1].get<float>(), 0, 0.1f) << "standing on the ground";
        }
        // Only our copy keeps its on-screen controls and the marker over its head.
        for (const char* part : {"/Controls", "/Marker"}) {
            EXPECT_TRUE(objectAt(*dump, ours.object["path"].get<std::string>() + part)["active"].get<bool>()) << part;
            EXPECT_FALSE(objectAt(*dump, theirs.object["path"].get<std::string>() + part)["active"].get<bool>()) << part;
        }
    }
    // The same copy in both games: the walker's, seen from the other, is where the walker put it.
    const auto inWalker = heroes(walker), inWatcher = heroes(watcher);
    const HeroCopy& walkerOwn = inWalker[0].mine ? inWalker[0] : inWalker[1];
    const HeroCopy& walkerSeen = inWatcher[0].mine ? inWatcher[1] : inWatcher[0];
    EXPECT_EQ(walkerOwn.owner, walkerSeen.owner);
    EXPECT_NEAR(walkerOwn.object["position"][0].get<float>(), walkerSeen.object["position"][0].get<float>(), 0.05f);
}

int plays(const std::string& clip) {
    int n = 0;
    for (const auto& play : AudioSystem::playLog()) n += play.clip == clip;
    return n;
}
int joinChimes() { return plays("sounds/join.wav"); }

TEST(OnlineHeroes, OurOwnCopyStepsAsideByPlayerNumberKeepingItsHeightAndZ) {
    EXPECT_EQ(net::ZaixianWanjia::offsetFor(1, 1.2f), 0);
    EXPECT_FLOAT_EQ(net::ZaixianWanjia::offsetFor(2, 1.2f), 1.2f);
    EXPECT_FLOAT_EQ(net::ZaixianWanjia::offsetFor(3, 1.2f), -1.2f);
    EXPECT_FLOAT_EQ(net::ZaixianWanjia::offsetFor(4, 1.2f), 2.4f);
}

class OnlineHeroHere : public EngineTest {
protected:
    void TearDown() override {
        RoomService::setLocalPlayerId(1);
        EngineTest::TearDown();
    }
    GameObject& hero(int owner, Vec3 at) {
        GameObject& g = engine->createObject("Hero");
        g.setActive(false);
        g.transform().setLocalPosition(at);
        g.addComponent<NetworkView>().ownerId = owner;
        g.addComponent<net::ZaixianWanjia>().step = 1.2f;
        g.setActive(true);
        return g;
    }
};

TEST_F(OnlineHeroHere, OnlyOurOwnCopyIsStepped) {
    RoomService::setLocalPlayerId(3);
    GameObject& ours = hero(3, {-2, 0.5f, -10});
    GameObject& theirs = hero(2, {-2, 0.5f, -10});
    frames(1);
    EXPECT_EQ(ours.transform().localPosition(), (Vec3{-3.2f, 0.5f, -10}));
    EXPECT_EQ(theirs.transform().localPosition(), (Vec3{-2, 0.5f, -10})) << "another's copy goes where its owner puts it";
}

/// The scene in this process, serving its own room on a free loopback port.
class OnlineSceneHere : public EngineTest {
protected:
    void TearDown() override {
        RoomSettings::clearServerOverride();
        EngineTest::TearDown();
    }
};

TEST_F(OnlineSceneHere, OnlyOurHeroTakesInputItsTouchControlsWalkJumpAndSwingItAndTheCameraFollowsIt) {
    RoomSettings::setServerOverride("127.0.0.1", freePort());
    engine->loadSceneNow("online");
    for (int i = 0; i < 300 && !engine->find("PlayerSp"); ++i) {
        frames(1);
        std::this_thread::sleep_for(2ms);
    }
    GameObject* hero = engine->find("PlayerSp");
    ASSERT_NE(hero, nullptr) << ::testing::PrintToString(Log::lines());
    frames(30);  // lands at the spawn point
    EXPECT_EQ(joinChimes(), 1);
    const Vec3 start = hero->transform().position();
    EXPECT_NEAR(start.x, kSpawnX, 0.01f);
    EXPECT_NEAR(start.y, 0, 0.1f);

    // Another player joins the room this game serves and spawns its hero: every class-wide
    // instance stays ours, and our keys move only ours.
    ASSERT_NE(RoomService::get().embeddedServerPort(), 0);
    RawRoomClient other(RoomService::get().embeddedServerPort());
    other.join("rooms");
    ASSERT_TRUE(other.expect(room::Kind::Joined));
    other.spawn(other.viewId(), "PlayerSp", 3, 0);
    GameObject* theirs = nullptr;
    for (int i = 0; i < 300 && !theirs; ++i) {
        frames(1);
        std::this_thread::sleep_for(2ms);
        for (NetworkView* v : engine->findObjectsOfType<NetworkView>())
            if (v->ownerId == other.id()) theirs = &v->gameObject();
    }
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->name(), "PlayerSp");
    EXPECT_EQ(joinChimes(), 2) << "our own join, then the other player's";
    // Each hero in its player's colour: ours (player 1) as drawn, the other's in the second colour.
    const auto& colours = hero->getComponent<net::ZaixianWanjia>()->colors;
    ASSERT_GE(colours.size(), 2u);
    frames(1);
    EXPECT_EQ(hero->transform().find("Body")->gameObject().getComponent<SpriteRenderer>()->color(), colours[0]);
    EXPECT_EQ(theirs->transform().find("Body")->gameObject().getComponent<SpriteRenderer>()->color(), colours[1]);
    EXPECT_EQ(&PlayerContorl::instance->gameObject(), hero);
    EXPECT_EQ(&PlayerAtkManager::instance->gameObject(), hero);
    EXPECT_EQ(&PlayerAnimatornContorl::instance->gameObject(), hero);
    EXPECT_EQ(&PlayerWeibaManager::instance->gameObject(), hero);
    EXPECT_FALSE(theirs->transform().find("Controls")->gameObject().activeSelf());
    EXPECT_FALSE(theirs->transform().find("Marker")->gameObject().activeSelf());
    const int now = engine->time().frameCount;
    script->key(now + 1, Key::D, true);
    script->key(now + 11, Key::D, false);
    frames(40);
    EXPECT_GT(hero->transform().position().x, start.x + 0.5f);
    EXPECT_EQ(theirs->transform().position().x, 3) << "driven by replication only";
    const Vec3 back = hero->transform().position();

    // Our hero's touch controls (the other's, switched off, share their paths).
    auto press = [&](std::initializer_list<const char*> path, int hold) {
        engine->module<UiSystem>().layout();
        Transform* t = &hero->transform();
        for (const char* name : path) t = t->find(name);
        const Vec2 p = t->position().xy();
        const int next = engine->time().frameCount + 1;
        script->pointer(next, PointerAction::Down, p);
        script->pointer(next + hold, PointerAction::Up, p);
        frames(hold + 1);
    };
    press({"Controls", "Pad", "Right"}, 30);
    EXPECT_GT(hero->transform().position().x, back.x + 1);
    const int jumpsBefore = plays("sounds/jump.wav"), swingsBefore = plays("sounds/swing.wav");
    press({"Controls", "Jump"}, 1);
    frames(7);
    EXPECT_GT(hero->transform().position().y, start.y + 0.5);
    EXPECT_EQ(plays("sounds/jump.wav"), jumpsBefore + 1);
    frames(60);
    press({"Controls", "KeyJ"}, 1);
    frames(1);
    EXPECT_EQ(hero->getComponent<Animator>()->currentStateName(), "atk1");
    frames(1);
    EXPECT_EQ(plays("sounds/swing.wav"), swingsBefore + 1);
    frames(60);
    const Vec3 camera = at("Main Camera").transform().position();
    EXPECT_NEAR(camera.x, hero->transform().position().x, 0.2f) << "the camera follows our hero";
}

INSTANTIATE_TEST_SUITE_P(Servers, OnlineScene, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithARoomServer" : "WithNoServerTheFirstGameServes"; });

}  // namespace
}  // namespace tumblet::test
