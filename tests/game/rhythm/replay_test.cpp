// The shipped rhythm scene played headless from a recorded key script: two runs give the same dump,
// and the notes played on their beats are hit while the ones left alone stay at their lanes' ends.

#include "tests/support/EngineTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// The whole chart played from a recorded key script to the results panel, with a few notes left
// alone on purpose: two runs give the same dump; the score keeper counts every note as hit or
// missed, the missed ones stay at their lanes' ends, dimmed, and the best score is the run's own
// (a fresh data folder) and kept in its file.
TEST(RhythmReplay, ARecordedPlayReplaysToTheSameResults) {
    const fs::path dir = tumblet::test::makeTempDir("tumblet-rhythm");
    const std::string script = (tumblet::test::EngineTest::fixtures() / "rhythm/play.json").string();
    const std::string common = "--headless --scene rhythm --frames 1800 --input " + script;
    ASSERT_EQ(tumblet::test::runGame(dir, common + " --dump " + (dir / "a.json").string()), 0)
        << tumblet::test::readFile(dir / "err.txt");
    ASSERT_EQ(tumblet::test::runGame(dir, common + " --dump " + (dir / "b.json").string()), 0)
        << tumblet::test::readFile(dir / "err.txt");
    const std::string a = tumblet::test::readFile(dir / "a.json");
    EXPECT_EQ(a, tumblet::test::readFile(dir / "b.json"));
    const auto best = nlohmann::json::parse(tumblet::test::readFile(dir / "data/rhythm-best.json"), nullptr, false);

    const auto doc = nlohmann::json::parse(a);
    int notes = 0;
    nlohmann::json keeper, dimmed = nlohmann::json::array();
    bool resultsShown = false;
    for (const auto& o : doc["objects"]) {
        const std::string path = o["path"];
        if (path == "Canvas/Results") resultsShown = o["activeInHierarchy"];
        for (const auto& c : o["components"]) {
            if (path == "Chart" && c["type"] == "YinyouContorl") notes = c["fields"]["timeList"].size();
            if (path == "Chart" && c["type"] == "YinyouJifen") keeper = c["fields"];
            if (path.rfind("Canvas/Field/Notes/", 0) == 0 && c["type"] == "Image") dimmed.push_back(c["fields"]["color"][3]);
        }
    }
    ASSERT_TRUE(keeper.is_object());
    EXPECT_TRUE(keeper["jieshu"]);
    EXPECT_TRUE(resultsShown);
    const int hits = keeper["jizhong"], misses = keeper["shiwu"];
    EXPECT_EQ(hits + misses, notes);
    EXPECT_GE(misses, 3) << "the script leaves notes alone";
    EXPECT_GT(hits, notes / 2);
    EXPECT_EQ(static_cast<int>(dimmed.size()), misses) << "every missed note is still there, and only those";
    for (const auto& alpha : dimmed) EXPECT_LT(alpha.get<float>(), 0.5f);
    const int score = keeper["fenshu"];
    EXPECT_GT(score, hits * 100);
    EXPECT_EQ(keeper["zuijia"], score);
    EXPECT_EQ(best["best"], score);
    fs::remove_all(dir);
}

// Sideways the lanes spread out and the keys grow, but the lanes keep their length, so the notes
// reach their ends on the same frames: the recorded play scores exactly as it does upright.
TEST(RhythmReplay, SidewaysTheRecordedPlayScoresAsItDoesUpright) {
    const fs::path dir = tumblet::test::makeTempDir("tumblet-rhythm-sideways");
    const std::string script = (tumblet::test::EngineTest::fixtures() / "rhythm/play.json").string();
    struct Run {
        nlohmann::json keeper;
        float keyHeight = 0;  // of the Q key on screen
    };
    auto play = [&](const std::string& window) {
        const fs::path dump = dir / ("dump-" + window + ".json");
        fs::remove_all(dir / "data");  // each run with no best score of its own yet
        EXPECT_EQ(tumblet::test::runGame(dir, "--headless --scene rhythm --frames 1800 --window " + window + " --input " +
                                                  script + " --dump " + dump.string()),
                  0)
            << tumblet::test::readFile(dir / "err.txt");
        Run run;
        const auto doc = nlohmann::json::parse(tumblet::test::readFile(dump));
        for (const auto& o : doc["objects"]) {
            if (o["path"] == "Canvas/Buttons/KeyQ") run.keyHeight = o["screenRect"][3];
            for (const auto& c : o["components"])
                if (o["path"] == "Chart" && c["type"] == "YinyouJifen") run.keeper = c["fields"];
        }
        return run;
    };
    const Run upright = play("1080x1920"), sideways = play("2400x1080");
    ASSERT_TRUE(upright.keeper.is_object());
    ASSERT_TRUE(sideways.keeper.is_object());
    EXPECT_GE(sideways.keyHeight, 110) << "a thumb's size on a phone held sideways";
    for (const char* field : {"jieshu", "jizhong", "shiwu", "fenshu"})
        EXPECT_EQ(sideways.keeper[field], upright.keeper[field]) << field;
    fs::remove_all(dir);
}

// Every note writes its distance to the debug log every frame: the dump's log keeps those lines,
// the console shows them only with --verbose.
TEST(RhythmReplay, PerNoteLinesReachTheConsoleOnlyWhenVerbose) {
    const fs::path dir = tumblet::test::makeTempDir("tumblet-rhythm-log");
    const std::string common = "--headless --scene rhythm --frames 200 --dump " + (dir / "d.json").string();
    ASSERT_EQ(tumblet::test::runGame(dir, common), 0) << tumblet::test::readFile(dir / "err.txt");
    EXPECT_EQ(tumblet::test::readFile(dir / "err.txt").find("当前类型"), std::string::npos);
    int kept = 0;
    const auto doc = nlohmann::json::parse(tumblet::test::readFile(dir / "d.json"));
    for (const auto& line : doc["log"]) kept += line.get<std::string>().rfind("当前类型 ", 0) == 0;
    EXPECT_GT(kept, 0);
    ASSERT_EQ(tumblet::test::runGame(dir, common + " --verbose"), 0);
    EXPECT_NE(tumblet::test::readFile(dir / "err.txt").find("当前类型"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
