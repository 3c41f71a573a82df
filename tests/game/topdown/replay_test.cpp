// The shipped top-down scene played headless by a finger on the stick: two runs give the same
// dump, and the character, walked by the stick alone, gathers followers that trail it.

#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

TEST(TopdownReplay, AStickDragReplaysToTheSameDumpAndGathersAChain) {
    const fs::path dir = tumblet::test::makeTempDir("tumblet-topdown");
    const std::string script = (tumblet::test::EngineTest::fixtures() / "topdown/play.json").string();
    const std::string common = "--headless --scene topdown --frames 450 --input " + script;
    ASSERT_EQ(tumblet::test::runGame(dir, common + " --dump " + (dir / "a.json").string()), 0)
        << tumblet::test::readFile(dir / "err.txt");
    ASSERT_EQ(tumblet::test::runGame(dir, common + " --dump " + (dir / "b.json").string()), 0)
        << tumblet::test::readFile(dir / "err.txt");
    const std::string a = tumblet::test::readFile(dir / "a.json");
    EXPECT_EQ(a, tumblet::test::readFile(dir / "b.json"));

    const auto doc = nlohmann::json::parse(a);
    nlohmann::json chain;
    float heroX = 0;
    for (const auto& o : doc["objects"])
        if (o["path"] == "Player") {
            heroX = o["position"][0];
            for (const auto& c : o["components"])
                if (c["type"] == "PlayerWeibaManager") chain = c["fields"]["weibaList"];
        }
    // Right, down and left along the bottom: three followers met on the way, in that order.
    EXPECT_EQ(chain, nlohmann::json::parse(R"(["Follower6", "Follower5", "Follower3"])"));
    for (const auto& o : doc["objects"])
        if (o["path"] == "Follower6") {
            EXPECT_GT(static_cast<float>(o["position"][0]), heroX);  // trails it, facing left
        }
    fs::remove_all(dir);
}

}  // namespace
