// The shipped rhythm scene played headless from a recorded key script: two runs give the same dump,
// and the notes played on their beats are hit while the ones left alone stay at their lanes' ends.

#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

TEST(RhythmReplay, ARecordedPlayReplaysToTheSameDumpAndHitsTheNotesPlayed) {
    const fs::path dir = tumblet::test::makeTempDir("tumblet-rhythm");
    const std::string script = (tumblet::test::EngineTest::fixtures() / "rhythm/play.json").string();
    const std::string common = "--headless --scene rhythm --frames 1000 --input " + script;
    ASSERT_EQ(tumblet::test::runGame(dir, common + " --dump " + (dir / "a.json").string()), 0) << tumblet::test::readFile(dir / "err.txt");
    ASSERT_EQ(tumblet::test::runGame(dir, common + " --dump " + (dir / "b.json").string()), 0) << tumblet::test::readFile(dir / "err.txt");
    const std::string a = tumblet::test::readFile(dir / "a.json");
    EXPECT_EQ(a, tumblet::test::readFile(dir / "b.json"));

    const auto doc = nlohmann::json::parse(a);
    int spawned = 0, left = 0;
    for (const auto& o : doc["objects"]) {
        const std::string path = o["path"];
        if (path.rfind("Canvas/Field/Notes/", 0) == 0) ++left;
        if (path == "Chart")
            for (const auto& c : o["components"])
                if (c["type"] == "YinyouContorl") spawned = c["fields"]["zuobiao"];
    }
    // The script plays two notes of every three among the first thirty; a press also takes any
    // other note of its lane inside the window, and the notes after the thirtieth are not played.
    EXPECT_GE(spawned, 30);
    EXPECT_GE(spawned - left, 20);
    EXPECT_GT(left, 0);
    fs::remove_all(dir);
}

} // namespace
