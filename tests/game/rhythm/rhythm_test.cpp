// The rhythm game: the chart's clock (gaps in ticks of 1/60 s, at 60 and 120 frames a second), bad
// notes skipped, judging by key within the y window, and the lane feedback of the first key.

#include "tests/support/EngineTest.h"

#include "engine/anim/Animator.h"
#include "engine/assets/DataFiles.h"
#include "engine/core/Time.h"
#include "game/rhythm/YinyouContorl.h"
#include "game/rhythm/YinyouItem.h"
#include "game/rhythm/YinyouJifen.h"

#include <fstream>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using namespace tumblet;

/// A small chart scene: seven lanes whose start points sit at y 800 and end points at y -700 (all
/// siblings of the notes' parent, so local positions share one frame), a note template, and a
/// controller whose chart fields are given as JSON text.
class RhythmTest : public test::EngineTest {
protected:
    struct Chart {
        std::string str = R"(["Q"])";
        std::string timeList = "[0]";
        std::string speed = "[10]";
        float kaichangdaojishi = 50;
        std::string jieshudian = lanes("End");
        bool keeper = false;  // the score keeper on the chart's object
    };

    static std::string lanes(const std::string& prefix, int n = 7) {
        std::string out = "[";
        for (int i = 0; i < n; ++i) out += (i ? ", \"Field/" : "\"Field/") + prefix + std::to_string(i) + "\"";
        return out + "]";
    }

    void SetUp() override {
        EngineTest::SetUp();
        writeAsset("templates/Note.json", R"({"name": "Note", "components": [{"type": "YinyouItem"}]})");
        writeAsset("anim/flash.json", R"({
            "parameters": [{"name": "dianji", "type": "trigger"}],
            "defaultState": "idle",
            "states": [{"name": "idle"},
                       {"name": "flash", "clip": "flash", "transitions": [{"to": "idle", "exitTime": 1}]}],
            "anyState": [{"to": "flash", "toSelf": true, "conditions": [{"parameter": "dianji"}]}],
            "clips": {"flash": {"length": 0.1}}
        })");
    }

    void load(const Chart& c) {
        std::string field;
        for (int i = 0; i < 7; ++i) {
            const std::string x = std::to_string(i * 100 - 300);
            field += R"({"name": "Start)" + std::to_string(i) + R"(", "position": [)" + x + R"(, 800, 0]},)";
            field += R"({"name": "End)" + std::to_string(i) + R"(", "position": [)" + x + R"(, -700, 0]},)";
            field += R"({"name": "Lane)" + std::to_string(i) +
                     R"(", "components": [{"type": "Animator", "controller": "anim/flash.json"}]},)";
        }
        field += R"({"name": "Notes"})";
        writeAsset("scenes/chart.json", R"({"objects": [
            {"name": "Field", "children": [)" +
                                            field + R"(]},
            {"name": "Chart", "components": [{"type": "YinyouContorl",
                "donghua": )" + lanes("Lane") +
                                            R"(, "fuleiJihe": )" + lanes("Start") + R"(,
                "jieshudian": )" + c.jieshudian +
                                            R"(, "fulei": "Field/Notes", "yuzhiti": "Note",
                "str": )" + c.str + R"(, "timeList": )" +
                                            c.timeList + R"(, "speed": )" + c.speed + R"(,
                "kaichangdaojishi": )" + std::to_string(c.kaichangdaojishi) +
                                            R"(})" + (c.keeper ? R"(, {"type": "YinyouJifen", "kongzhi": "Chart"})" : "") +
                                            "]}]}");
        engine->loadSceneNow("chart");
    }

    YinyouContorl& chart() { return *at("Chart").getComponent<YinyouContorl>(); }
    std::vector<YinyouItem*> notes() {
        std::vector<YinyouItem*> out;
        for (auto* child : at("Field/Notes").transform().children())
            if (!child->gameObject().isDestroyed()) out.push_back(child->gameObject().getComponent<YinyouItem>());
        return out;
    }
    /// The frames (counted from the controller's first frame as 1) on which a note appeared.
    std::vector<int> spawnFrames(int frameCount, double dt) {
        std::vector<int> out;
        std::size_t seen = 0;
        for (int f = 1; f <= frameCount; ++f) {
            frames(1, dt);
            const std::size_t now = static_cast<std::size_t>(chart().zuobiaoValue());
            if (now > seen) out.push_back(f);
            seen = now;
        }
        return out;
    }
    void press(Key k) {
        script->key(engine->time().frameCount + 1, k, true);
        script->key(engine->time().frameCount + 2, k, false);
    }
};

TEST_F(RhythmTest, ChartSpawnsOnTheFramesItsGapsGive) {
    struct Case {
        const char* name;
        float start;
        const char* timeList;
        std::vector<int> expected;
    } cases[] = {
        {"the default lead-in puts the first note on frame 51", 50, "[0]", {51}},
        {"a lead-in of 0 spawns on the first frame", 0, "[0]", {1}},
        {"a gap of n is n + 1 frames; 0 is the next frame", 0, "[3, 0, 1, 0]", {1, 5, 6, 8}},
        {"a fractional gap rounds up: 2.5 waits like 3", 0, "[2.5, 0]", {1, 5}},
        {"an empty timeList spawns nothing", 0, "[]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chart chartData;
        chartData.kaichangdaojishi = c.start;
        chartData.timeList = c.timeList;
        chartData.str = R"(["Q", "W", "E", "R"])";
        chartData.speed = "[1, 1, 1, 1]";
        load(chartData);
        // timeList sets the count of notes; the expected frames list every note it plays.
        std::vector<int> got = spawnFrames(60, 1.0 / 60);
        EXPECT_EQ(got, std::vector<int>(c.expected.begin(), c.expected.end()));
    }
}

TEST_F(RhythmTest, AtOneHundredTwentyFramesASecondTheChartKeepsItsPaceInTicks) {
    Chart c;
    c.kaichangdaojishi = 50;
    c.timeList = "[9, 0]";
    c.str = R"(["Q", "W"])";
    c.speed = "[1, 1]";
    load(c);
    // At 60 frames a second the notes come on frames 51 and 61; at 120, twice as many frames.
    EXPECT_EQ(spawnFrames(130, 1.0 / 120), (std::vector<int>{102, 122}));
    EXPECT_EQ(notes().size(), 2u);
}

TEST_F(RhythmTest, ABadNoteIsSkippedWithOneLineAndTheChartGoesOn) {
    Chart c;
    c.kaichangdaojishi = 0;
    c.str = R"(["Q", "x", "W", "E"])";
    c.timeList = "[0, 0, 0, 0]";
    c.speed = "[1, 1, 1]";  // one short: the fourth note has no speed
    load(c);
    frames(10, 1.0 / 60);
    EXPECT_EQ(chart().zuobiaoValue(), 4);
    std::vector<std::string> letters;
    for (auto* n : notes()) letters.push_back(n->leixing);
    EXPECT_EQ(letters, (std::vector<std::string>{"Q", "W"}));
    EXPECT_EQ(logLinesWith("skipped").size(), 2u);
    EXPECT_EQ(logLinesWith("note 1 (\"x\") skipped").size(), 1u);
}

TEST_F(RhythmTest, OnePressOfAKeyHitsEveryNoteOfItsLaneWithinTheWindowOnly) {
    Chart c;
    c.kaichangdaojishi = 0;
    c.str = R"(["K", "K", "K", "J"])";
    c.timeList = "[0, 0, 0, 0]";
    c.speed = "[0, 0, 0, 0]";  // notes stay where they were placed
    load(c);
    frames(5, 1.0 / 60);
    auto n = notes();
    ASSERT_EQ(n.size(), 4u);
    const float endY = -700;
    n[0]->transform().setLocalPosition({0, endY + 400, 0});     // exactly at the window: hit
    n[1]->transform().setLocalPosition({0, endY - 150, 0});     // past the end point: hit
    n[2]->transform().setLocalPosition({0, endY + 400.5f, 0});  // just outside: stays
    n[3]->transform().setLocalPosition({0, endY, 0});           // another lane: stays
    press(Key::K);
    frames(2, 1.0 / 60);
    std::vector<std::string> left;
    for (auto* item : notes()) left.push_back(item->leixing + "@" + std::to_string(int(item->transform().localPosition().y)));
    EXPECT_EQ(left, (std::vector<std::string>{"K@-299", "J@-700"}));
}

TEST_F(RhythmTest, NotesGlideAFractionOfTheWayAndLogTheirDistanceEachFrame) {
    Chart c;
    c.kaichangdaojishi = 0;
    c.str = R"(["E"])";
    c.speed = "[10]";
    load(c);
    frames(1, 1.0 / 60);  // spawned at the start point (0, 800)
    Log::clear();
    frames(1, 1.0 / 60);
    auto n = notes();
    ASSERT_EQ(n.size(), 1u);
    // One sixth of the 1500 units to the end point at 60 frames a second and speed 10.
    EXPECT_NEAR(n[0]->transform().localPosition().y, 550, 1e-3);
    EXPECT_THAT(Log::lines(), testing::Contains("当前类型 E///x0y  1250"));
}

TEST_F(RhythmTest, TheFirstKeyInLaneOrderFlashesItsLaneAndIsTheOnlyOneJudged) {
    Chart c;
    c.kaichangdaojishi = 0;
    c.str = R"(["J", "Q"])";
    c.timeList = "[0, 0]";
    c.speed = "[100, 100]";
    load(c);
    frames(10, 1.0 / 60);
    ASSERT_EQ(notes().size(), 2u);
    script->key(engine->time().frameCount + 1, Key::J, true);
    script->key(engine->time().frameCount + 1, Key::Q, true);
    frames(1, 1.0 / 60);
    auto left = notes();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->leixing, "J");
    frames(1, 1.0 / 60);
    EXPECT_EQ(at("Field/Lane0").getComponent<Animator>()->currentStateName(), "flash");
    EXPECT_EQ(at("Field/Lane4").getComponent<Animator>()->currentStateName(), "idle");
}

TEST_F(RhythmTest, ANoteWithTheDefaultLetterIsNeverHit) {
    Chart c;
    c.kaichangdaojishi = 0;
    load(c);
    frames(2, 1.0 / 60);
    auto n = notes();
    ASSERT_EQ(n.size(), 1u);
    n[0]->leixing = "q";
    n[0]->transform().setLocalPosition({0, -700, 0});
    n[0]->leixpanduan();
    frames(1, 1.0 / 60);
    EXPECT_EQ(notes().size(), 1u);
}

// The score keeper: a note that goes is a hit (points, combo), a note that sits at its end for a
// beat is a miss (dimmed, no longer hit by its key), and when the chart is over and every note is
// decided the results are in, with the best score kept in its file only when beaten. A best score
// file that does not hold a sound number reads as none.
TEST_F(RhythmTest, TheScoreKeeperCountsHitsAndMissesAndKeepsTheBestScore) {
    const struct {
        const char* name;
        const char* file;  // the best score file before the run (nullptr: none)
        int best;          // the best score after it
    } cases[] = {
        {"no file", nullptr, 300},
        {"a higher best stays", R"({"best": 1000})", 1000},
        {"a lower best is beaten", R"({"best": 120})", 300},
        {"a negative number", R"({"best": -5})", 300},
        {"not a number", R"({"best": "lots"})", 300},
        {"out of range", R"({"best": 1e12})", 300},
        {"not JSON", "best=999", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = tempDir / "data" / YinyouJifen::kBestFile;
        std::filesystem::remove(file);
        if (c.file) std::ofstream(file) << c.file;
        Chart chart;
        chart.str = R"(["Q", "W"])";
        chart.timeList = "[0, 0]";
        chart.speed = "[10, 10]";
        chart.kaichangdaojishi = 0;
        chart.keeper = true;
        load(chart);
        auto& keeper = *at("Chart").getComponent<YinyouJifen>();
        frames(20);  // both notes sit at their ends (a fifth of the way each frame)
        press(Key::Q);
        frames(3);
        EXPECT_EQ(keeper.jizhong(), 1);
        EXPECT_EQ(keeper.fenshu(), 300) << "a hit right at the end point";
        EXPECT_EQ(keeper.lianji(), 1);
        EXPECT_FALSE(keeper.jieshu()) << "the W note is not decided yet";
        frames(25);  // half a second at the end point
        EXPECT_EQ(keeper.shiwu(), 1);
        EXPECT_EQ(keeper.lianji(), 0);
        ASSERT_EQ(notes().size(), 1u);
        EXPECT_EQ(notes()[0]->leixing, "w");
        press(Key::W);
        frames(3);
        EXPECT_EQ(notes().size(), 1u) << "a missed note stays where it is";
        EXPECT_TRUE(keeper.jieshu());
        EXPECT_EQ(keeper.zuijia(), c.best);
        DataFiles::flush();
        EXPECT_EQ(YinyouJifen::readBest(), c.best);
    }
}

}  // namespace
