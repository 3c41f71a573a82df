// The second level played headless from a recorded input script, as a player would: read the sign,
// beat the first monster (it falls, fades and leaves a gem), ride the platform over the first pit,
// bounce on the spring, walk into the second pit on the touch pad and start again at the checkpoint
// reached, the finger still on the pad walking on. Two runs give the same dump.

#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class LevelWalkthrough : public ::testing::Test {
protected:
    void SetUp() override { dir = tumblet::test::makeTempDir("tumblet-level2"); }
    void TearDown() override { fs::remove_all(dir); }
    /// Plays `frames` frames with a fresh save; returns the dump.
    json play(int frames, const std::string& name) {
        const std::string script = (tumblet::test::EngineTest::fixtures() / "platformer2/play.json").string();
        EXPECT_EQ(tumblet::test::runGame(dir, "--headless --scene platformer2 --frames " + std::to_string(frames) + " --input " +
                                                  script + " --dump " + (dir / name).string()),
                  0)
            << tumblet::test::readFile(dir / "err.txt");
        return json::parse(tumblet::test::readFile(dir / name));
    }
    static const json& object(const json& dump, const std::string& path) {
        for (const auto& o : dump["objects"])
            if (o["path"] == path) return o;
        throw std::runtime_error("no " + path + " in the dump");
    }
    static const json& fields(const json& dump, const std::string& path, const std::string& type) {
        for (const auto& c : object(dump, path)["components"])
            if (c["type"] == type) return c["fields"];
        throw std::runtime_error("no " + type + " on " + path);
    }
    fs::path dir;
};

TEST_F(LevelWalkthrough, ThePlayReplaysToTheSameDumpAndEndsAtTheCheckpointReached) {
    const json a = play(1300, "a.json");
    const json b = play(1300, "b.json");
    EXPECT_EQ(a.dump(), b.dump());
    EXPECT_TRUE(a["log"].empty()) << a["log"].dump(1);
    // The fall into the second pit reloaded the level at checkpoint 1 (x = 21), which opened with
    // its notice; the finger held on the pad's right button through the reload walked the hero on.
    EXPECT_EQ(fields(a, "Canvas/Respawn", "ChongshengTishi")["chongsheng"], true);
    EXPECT_EQ(fields(a, "Canvas/Respawn/Line", "Text")["text"], "checkpoint 2");
    EXPECT_GT(object(a, "PlayerSp2")["position"][0].get<float>(), 24);
    EXPECT_EQ(json::parse(tumblet::test::readFile(dir / "data/PlayerDataManger.Json"))["currPos"], 1);
}

TEST_F(LevelWalkthrough, OnTheWayTheSignTalksTheMonsterFallsTheHeroRidesAndBounces) {
    const json signs = play(100, "sign.json");
    EXPECT_EQ(fields(signs, "Sign0/Box/Line", "TextMesh")["text"], "Level two: the checkpoints here are new ones.");
    const json beaten = play(230, "beaten.json");
    EXPECT_LE(fields(beaten, "Bat0", "FeixingGuaiwu")["life"].get<float>(), 0) << "hit until its bar is empty";
    EXPECT_EQ(fields(beaten, "Bat0", "GuaiwuJibai")["jibai"], true);
    int gems = 0;  // the level's own gems lie lower, at y 0.6
    for (const auto& o : beaten["objects"])
        gems += o["name"] == "Gem" && std::fabs(o["position"][0].get<float>() - 6.8f) < 1 && o["position"][1].get<float>() > 1;
    EXPECT_EQ(gems, 1) << "it left a gem where it was beaten";
    const json ride = play(900, "ride.json");
    EXPECT_THROW(object(ride, "Bat0"), std::runtime_error) << "the beaten monster is gone";
    EXPECT_GT(object(ride, "PlayerSp2")["position"][0].get<float>(), 17) << "carried over the first pit";
    EXPECT_LT(object(ride, "PlayerSp2")["position"][0].get<float>(), 19);
    const json bounce = play(1020, "bounce.json");
    EXPECT_EQ(fields(bounce, "Spring", "TansheBox")["isChufa"], true);
    EXPECT_GT(object(bounce, "PlayerSp2")["position"][1].get<float>(), 3);
}

}  // namespace
