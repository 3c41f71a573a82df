// Lang against a room server on loopback: the label keeps its text until the room is joined, then
// shows the room; the joined player's "PlayerSp" ends at local z `z` and the other players see it.

#include "tests/engine/net/room/RawRoomClient.h"
#include "tests/support/EngineTest.h"

#include "game/foundation/PlayerDataManager.h"
#include "game/net/Lang.h"
#include "game/net/WangluoTishi.h"

#include <gtest/gtest.h>

namespace tumblet::test {
namespace {

// Drives a Lang component frame by frame, once against a live room server and once against a port
// with no listener. Both tests write the room settings and the template first, then build the
// component's object inactive, fill in its references and switch it on. Results are read from the
// labels' text and, in the first test, also from the spawned object and a second raw client in the
// same room.
class LangTest : public EngineTest {};

TEST_F(LangTest, JoinsRoomsSpawnsAtTheSpawnPointAtZAndShowsTheRoom) {
    ServerThread server;
    writeAsset("templates/PlayerSp.json",
               R"({"name": "PlayerSp", "position": [0, 0, 3], "components": [{"type": "NetworkView"}]})");
    writeAsset("settings/room.json", fmt::format(R"({{"port": {}, "embeddedServer": false}})", server.port()));
    // This client joins first, so the engine's player is the second in the room: the 2 of "2/4"
    // below.
    RawRoomClient other(server.port());
    other.join("rooms");
    ASSERT_TRUE(other.expect(room::Kind::Joined));

    GameObject& point = engine->createObject("Spawn");
    // The coordinates differ on purpose: the template stands at (0, 0, 3) and this point at (2, 1,
    // 0), so a copy at (2, 1, -10) took x and y from the point and z from neither.
    point.transform().setLocalPosition({2, 1, 0});
    Text& label = engine->createObject("Label").addComponent<Text>();
    label.setText("当前房间:");
    GameObject& host = engine->createObject("Lang");
    host.setActive(false);
    auto& lang = host.addComponent<net::Lang>();
    lang.shengcdian = Ref<Transform>(&point.transform());
    lang.text = Ref<Text>(&label);
    host.setActive(true);
    frames(1);
    EXPECT_EQ(label.text(), "当前房间:");
    // The server answers on its own thread, so real time must pass between frames: 300 rounds of 2
    // ms allow at least 0.6 s.
    for (int i = 0; i < 300 && !RoomService::currentRoom(); ++i) {
        frames(1);
        std::this_thread::sleep_for(2ms);
    }
    frames(1);
    EXPECT_EQ(label.text(), "当前房间:rooms 2/4");
    GameObject* copy = engine->find("PlayerSp");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().localPosition(), (Vec3{2, 1, -10}));
    const auto seen = other.expect(room::Kind::Spawned);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->fields["template"], "PlayerSp");
    EXPECT_FALSE(logLinesWith("连接成功").empty());
}

TEST_F(LangTest, ARoomServerThatCannotBeReachedIsShownOnTheErrorLabelInThePlayersLanguage) {
    PlayerDataManager::ResetInstanceForTests();
    PlayerDataManager::Instance().Data().savelanguage = SystemLanguage::Spanish;
    std::uint16_t closedPort = 0;
    {
        // The port was just in use by this server, whose destructor runs at the end of the block,
        // so the later connect finds no listener.
        ServerThread gone;  // a port nobody listens on any more
        closedPort = gone.port();
    }
    writeAsset("templates/PlayerSp.json", R"({"name": "PlayerSp", "components": [{"type": "NetworkView"}]})");
    writeAsset("settings/room.json", fmt::format(R"({{"port": {}, "embeddedServer": false}})", closedPort));
    // Both languages are filled in with different texts, so the Spanish one can only appear if the
    // saved language picks the column.
    writeAsset("Resources/Xml/文本表.xml",
               R"(<root><item Type="UI" KEY="NetErrorConnect" English="No server" Spanish="Sin servidor" /></root>)");
    Text& label = engine->createObject("RoomLabel").addComponent<Text>();
    label.setText("当前房间:");
    GameObject& errors = engine->createObject("NetError");
    Text& errorLabel = errors.addComponent<Text>();
    auto& tishi = errors.addComponent<net::WangluoTishi>();
    tishi.label = Ref<Text>(&errorLabel);
    tishi.room = true;
    frames(1);
    EXPECT_EQ(errorLabel.text(), "") << "nothing wrong yet";
    GameObject& point = engine->createObject("Spawn");
    GameObject& host = engine->createObject("Lang");
    host.setActive(false);
    auto& lang = host.addComponent<net::Lang>();
    lang.shengcdian = Ref<Transform>(&point.transform());
    lang.text = Ref<Text>(&label);
    host.setActive(true);
    for (int i = 0; i < 100 && errorLabel.text().empty(); ++i) frames(1);
    EXPECT_EQ(errorLabel.text(), "Sin servidor");
    EXPECT_EQ(label.text(), "当前房间:") << "the room label keeps its last text";
    // The record is shared by the whole process; dropping it keeps Spanish out of later tests.
    PlayerDataManager::ResetInstanceForTests();
}

}  // namespace
}  // namespace tumblet::test
