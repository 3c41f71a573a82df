// `tumblet --list-classes`: each registered class with the scenes and templates that use it, and
// docs/classes.md kept equal to its listing of the shipped assets.

#include "tests/support/EngineTest.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

using ::testing::HasSubstr;
using ::testing::Not;

namespace tumblet::test {
namespace {

namespace fs = std::filesystem;

class ListClassesTest : public ::testing::Test {
protected:
    void SetUp() override { dir = makeTempDir("tumblet-classes"); }
    void TearDown() override { fs::remove_all(dir); }

    /// Runs `tumblet --list-classes --assets ASSETS`; returns its exit status.
    int run(const fs::path& assets) {
        // Both streams are captured in the test's folder: the listing in out.txt, complaints about
        // the assets in err.txt.
        const std::string cmd = std::string(TUMBLET_BINARY_DIR) + "/app/tumblet/tumblet --data-dir " + (dir / "data").string() +
                                " --list-classes --assets " + assets.string() + " >" + (dir / "out.txt").string() + " 2>" +
                                (dir / "err.txt").string();
        // The wait status is unpacked to the plain exit code; -1 stands for a command that did not
        // exit normally.
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the game is started to read it.
        std::ofstream(file) << text;
    }
    // Goes two levels up from the fixtures folder; moving that folder to another depth breaks the
    // paths to `assets` and `docs`.
    static fs::path sourceRoot() { return EngineTest::fixtures().parent_path().parent_path(); }
    fs::path dir;
};

TEST_F(ListClassesTest, TheCheckedInListMatchesTheShippedAssets) {
    ASSERT_EQ(run(sourceRoot() / "assets"), 0) << readFile(dir / "err.txt");
    // Compares the whole text, so a change in wording, order or spacing of the listing also
    // requires docs/classes.md to be regenerated.
    EXPECT_EQ(readFile(dir / "out.txt"), readFile(sourceRoot() / "docs" / "classes.md"))
        << "docs/classes.md is out of date: run scripts/list-classes.sh";
}

TEST_F(ListClassesTest, ClassesAreFoundInNestedChildrenOfScenesAndTemplates) {
    const fs::path assets = dir / "assets";
    write(assets / "scenes" / "one.json",
          R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": "C",
              "components": [{"type": "Camera"}, {"type": "NoSuchThing"}]}]}]}]})");
    write(assets / "scenes" / "two.json", R"({"objects": [{"name": "D", "components": [{"type": "Camera"}]}]})");
    write(assets / "templates" / "kit" / "Part.json",
          R"({"name": "Part", "children": [{"name": "E", "components": [{"type": "Camera"}, {"type": "Canvas"}]}]})");
    // Status 0 is expected although scene "one" names an unregistered class: that is listed, not
    // treated as a failure.
    ASSERT_EQ(run(assets), 0) << readFile(dir / "err.txt");
    const std::string out = readFile(dir / "out.txt");
    // The line breaks at both ends make this match a complete line, so an extra or missing user
    // would fail it. Camera is found three levels deep in "one", and the template is named by its
    // path below `templates` without the extension.
    EXPECT_THAT(out, HasSubstr("\n- `Camera`: scenes one, two; templates kit/Part\n"));
    EXPECT_THAT(out, HasSubstr("\n- `Canvas`: templates kit/Part\n"));
    EXPECT_THAT(out, HasSubstr("\n- `Collider2D`, abstract: not named in any scene or template\n"));
    EXPECT_THAT(out, HasSubstr("\n- `BoxCollider2D` (Collider2D): not named in any scene or template\n"));
    EXPECT_THAT(out, HasSubstr("\nNamed in the assets but not registered:\n\n- `NoSuchThing`: scene one\n"));
}

TEST_F(ListClassesTest, AFileThatIsNotJsonIsNamedAndExitsTwo) {
    const fs::path assets = dir / "assets";
    write(assets / "scenes" / "good.json", R"({"objects": []})");
    write(assets / "templates" / "Bad.json", R"({"name": "Bad", "components": [)");
    EXPECT_EQ(run(assets), 2);
    EXPECT_THAT(readFile(dir / "err.txt"), HasSubstr("Bad.json: not valid JSON"));
    // One unreadable file stops the listing altogether: even with a valid scene beside it, not so
    // much as the heading is printed.
    EXPECT_THAT(readFile(dir / "out.txt"), Not(HasSubstr("# Classes")));
}

}  // namespace
}  // namespace tumblet::test
