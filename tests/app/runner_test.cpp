// The headless runner as a user runs it: options, exit codes, the dump file.

#include "tests/support/EngineTest.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace tumblet::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder, runs the game executable there through runGame, and
// judges the run by its exit status and the files it leaves. A test calls run() first and read()
// after it, since err.txt and the dumps exist only once a run has ended. TearDown deletes the
// folder, so nothing passes from one test to the next.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override { dir = makeTempDir("tumblet-runner"); }
    void TearDown() override { fs::remove_all(dir); }

    /// Runs the game executable with `args`; returns its exit status.
    int run(const std::string& args) { return runGame(dir, args); }
    std::string read(const std::string& name) { return readFile(dir / name); }
    std::string assets() const { return (EngineTest::fixtures() / "runner").string(); }
    fs::path dir;
};

TEST_F(RunnerTest, HeadlessRunWritesTheDumpAndTwoRunsAreIdentical) {
    // Both runs share these options, seed included, and differ only in the dump's path, so any
    // difference between the dumps comes from the run itself.
    const std::string common = "--headless --assets " + assets() + " --scene tree --frames 60 --seed 3";
    ASSERT_EQ(run(common + " --dump " + (dir / "a.json").string()), 0) << read("err.txt");
    ASSERT_EQ(run(common + " --dump " + (dir / "b.json").string()), 0) << read("err.txt");
    // Compared as text before any parsing, so key order and number formatting have to match as
    // well as the values.
    EXPECT_EQ(read("a.json"), read("b.json"));
    const auto doc = nlohmann::json::parse(read("a.json"));
    EXPECT_EQ(doc["scene"], "tree");
    EXPECT_EQ(doc["frame"], 60);
    std::vector<std::string> paths;
    for (const auto& o : doc["objects"]) paths.push_back(o["path"]);
    // ElementsAre fixes the order too: a parent, then its children, then the next root. The
    // inactive "Off" is listed like the others.
    EXPECT_THAT(paths, ::testing::ElementsAre("Root", "Root/Leaf[0]", "Root/Leaf[1]", "Off"));
    const auto& leaf = doc["objects"][1];
    // World and local positions are separate fields: the same leaf stands at x 1.5 in the world
    // and at x 0.5 under its parent.
    EXPECT_EQ(leaf["position"], nlohmann::json::parse("[1.5, 2.0, 0.0]"));
    EXPECT_EQ(leaf["localPosition"], nlohmann::json::parse("[0.5, 0.0, 0.0]"));
    EXPECT_EQ(doc["objects"][2]["tag"], "Player");
    EXPECT_EQ(doc["objects"][2]["layer"], 11);
    EXPECT_EQ(doc["objects"][3]["active"], false);
    EXPECT_EQ(doc["objects"][3]["activeInHierarchy"], false);
    // --dump-frame writes the dump of that frame and the run goes on to its end.
    ASSERT_EQ(run(common + " --dump-frame 20 --dump " + (dir / "c.json").string()), 0) << read("err.txt");
    EXPECT_EQ(nlohmann::json::parse(read("c.json"))["frame"], 20);
}

// --window sets the screen a headless run lays out for; the dump gives each UI element its place on
// that screen (window pixels, origin lower left) and whether it takes presses.
TEST_F(RunnerTest, WindowSizeLaysOutHeadlessAndTheDumpGivesScreenRectangles) {
    const std::string dump = (dir / "panel.json").string();
    ASSERT_EQ(run("--headless --assets " + assets() + " --scene panel --frames 2 --window 500x1200 --dump " + dump), 0)
        << read("err.txt");
    const auto doc = nlohmann::json::parse(read("panel.json"));
    // Indexing by path keeps the checks free of the dump's order. A path that is absent yields a
    // null value here, so comparing it with a rectangle fails instead of throwing.
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : doc["objects"]) byPath[o["path"]] = o;
    // Width matched: 0.5 screen pixels per reference pixel, the canvas 1000 x 2400 reference pixels.
    EXPECT_EQ(byPath["Canvas/Corner"]["screenRect"], nlohmann::json::parse("[395.0, 1140.0, 100.0, 50.0]"));
    EXPECT_EQ(byPath["Canvas/Corner"]["interactive"], true);
    // The corner's own rectangle was compared with literal numbers above, so this equality cannot
    // come from two absent fields.
    EXPECT_EQ(byPath["Canvas/Corner/Label"]["screenRect"], byPath["Canvas/Corner"]["screenRect"]);
    EXPECT_EQ(byPath["Canvas/Corner/Label"]["interactive"], false);
    // Centred on the bottom edge: 150 pixels left of it, 200 wide, 150 right of it, which makes
    // the 500 of the window.
    EXPECT_EQ(byPath["Canvas/Caption"]["screenRect"], nlohmann::json::parse("[150.0, 0.0, 200.0, 25.0]"));
    EXPECT_EQ(byPath["Canvas/Hidden"]["interactive"], false);
    // The canvas may leave the field out or give false; only true is refused.
    EXPECT_FALSE(byPath["Canvas"].contains("interactive") && byPath["Canvas"]["interactive"] == true);
}

TEST_F(RunnerTest, BadOptionsAndFilesFailWithAMessage) {
    // The --window rows cover a missing half, a negative number, and well-formed sizes that are
    // too small or too large; all of them get the same message.
    struct Case {
        std::string args, expected;
    } cases[] = {
        {"--headless --frames many", "--frames needs a whole number"},
        {"--headless --bogus", "unknown option --bogus"},
        {"--headless --dump-frame 0", "--dump-frame needs a frame number from 1, found 0"},
        {"--headless --window 1080", "--window needs WIDTHxHEIGHT"},
        {"--headless --window 1080x", "--window needs WIDTHxHEIGHT"},
        {"--headless --window x2400", "--window needs WIDTHxHEIGHT"},
        {"--headless --window 10x2400", "--window needs WIDTHxHEIGHT"},
        {"--headless --window 1080x99999", "--window needs WIDTHxHEIGHT"},
        {"--headless --window -5x2400", "--window needs WIDTHxHEIGHT"},
        {"--headless --assets " + assets() + " --scene nowhere", "assets/scenes/nowhere.json: no such scene"},
        {"--headless --assets " + assets() + " --scene ../tree", "refused scene name"},
        {"--headless --assets " + assets() + " --scene tree --input " + (dir / "missing.json").string(),
         "cannot read the input script"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.args;
        EXPECT_THAT(read("err.txt"), ::testing::HasSubstr(c.expected)) << c.args;
    }
}

// An assets folder that cannot be one is named as given, with what is wrong with it, before any
// scene is looked for in it.
TEST_F(RunnerTest, BadAssetsFolderIsNamedWithWhatIsWrong) {
    const fs::path missing = dir / "no-such-folder";
    const fs::path empty = dir / "empty";
    const fs::path file = dir / "a-file";
    const fs::path noScenes = dir / "no-scenes";
    fs::create_directories(empty);
    // The sounds folder keeps this one from counting as empty, so the run gets as far as looking
    // for scenes.
    fs::create_directories(noScenes / "sounds");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // executable starts.
    std::ofstream(file) << "x";
    struct Case {
        fs::path folder;
        std::string expected;
    } cases[] = {
        {missing, "--assets " + missing.string() + ": no such folder"},
        {empty, "--assets " + empty.string() + ": the folder is empty"},
        {file, "--assets " + file.string() + ": is a file, not a folder"},
        {noScenes, "--assets " + noScenes.string() + ": holds no scenes folder"},
    };
    for (const auto& c : cases) {
        // A run with a window has to refuse the folder in the same way as a headless one.
        for (const char* mode : {"--headless --scene 150", "--scene 150"}) {
            const std::string args = std::string(mode) + " --assets " + c.folder.string();
            EXPECT_EQ(run(args), 2) << args;
            const std::string err = read("err.txt");
            EXPECT_THAT(err, ::testing::HasSubstr(c.expected)) << args;
            // Shows the order of the checks: the folder is refused before scene 150 is looked up.
            EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("no such scene"))) << args;
        }
    }
}

TEST_F(RunnerTest, InputScriptErrorsNameTheEntry) {
    std::ofstream(dir / "in.json")
        << R"([{"frame": 2, "key": "Space", "action": "down"}, {"frame": 3, "key": "Hyper", "action": "down"}])";
    EXPECT_EQ(run("--headless --assets " + assets() + " --scene tree --input " + (dir / "in.json").string()), 2);
    // Entries count from 0: the valid Space entry is 0 and the Hyper entry is 1.
    EXPECT_THAT(read("err.txt"), ::testing::HasSubstr("entry 1: unknown key \"Hyper\""));
}

}  // namespace
}  // namespace tumblet::test
