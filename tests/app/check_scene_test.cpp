// The level author's check: `tumblet --check-scene NAME` lists every required field left empty and
// every name that does not resolve, without running the scene; every shipped scene passes it.

#include "tests/support/EngineTest.h"

#include "engine/assets/SceneCheck.h"
#include "engine/assets/Template.h"
#include "engine/core/Behaviour.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Sprite.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using ::testing::HasSubstr;
using ::testing::Not;

namespace tumblet::test {

/// One required field of each kind that can be left empty; `keeper` shows a derived class
/// making a base's required field optional.
class NeedsAll : public Behaviour {
    TUMBLET_COMPONENT(NeedsAll)
    Ref<GameObject> target;
    Ref<Transform> anchor;
    Template spawn;
    Sprite look;
    // Counts as empty not just when it has no items: one null item among set ones is enough for
    // the check to list the whole field.
    std::vector<Ref<GameObject>> waypoints;
    std::string title;
    Ref<GameObject> spare;  // not required
};
TUMBLET_REFLECT(NeedsAll) {
    t.field("target", &NeedsAll::target).required();
    t.field("anchor", &NeedsAll::anchor).required();
    t.field("spawn", &NeedsAll::spawn).required();
    t.field("look", &NeedsAll::look).required();
    t.field("waypoints", &NeedsAll::waypoints).required();
    t.field("title", &NeedsAll::title).required();
    t.field("spare", &NeedsAll::spare);
}

class NeedsLess : public NeedsAll {
    TUMBLET_COMPONENT(NeedsLess)
};
TUMBLET_REFLECT(NeedsLess) {
    t.base<NeedsAll>();
    // Lifts the requirement for NeedsLess alone. An object of this class without a target gives no
    // problem, while the same gap in NeedsAll is still listed; the other required fields stay
    // required here.
    t.optional("target");
}

namespace {

namespace fs = std::filesystem;

// Runs the real executable as a separate process, so that exit statuses and the split between
// standard output and the error stream are tested too. Each test has its own temporary folder for
// the game's data and the captured output.
class CheckSceneTest : public ::testing::Test {
protected:
    void SetUp() override { dir = makeTempDir("tumblet-check"); }
    void TearDown() override { fs::remove_all(dir); }

    /// Runs the game executable with `args` last (a usage case may end on an option that lacks its
    /// value); returns its exit status.
    int run(const std::string& args) {
        // `args` comes after --data-dir because an option placed behind a bare "--check-scene"
        // could be taken for its missing scene name. Both output files are overwritten by each
        // call, so a test must read them before it runs the game again.
        const std::string cmd = std::string(TUMBLET_BINARY_DIR) + "/app/tumblet/tumblet --data-dir " + (dir / "data").string() +
                                " " + args + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit code, hence the unpacking. A shell that
        // could not be started or was ended by a signal gives -1, which cannot be mistaken for the
        // 0, 1 or 2 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string read(const std::string& name) { return readFile(dir / name); }
    static std::string fixture() { return (EngineTest::fixtures() / "checkscene").string(); }
    fs::path dir;
};

TEST_F(CheckSceneTest, ABrokenSceneIsListedFaultByFaultAndExitsOne) {
    ASSERT_EQ(run("--check-scene broken --assets " + fixture()), 1) << read("err.txt");
    const std::string out = read("out.txt");
    // Ten faults and the summary line that counts them. A fault inside a template the scene uses
    // is reported under the template's own path, as with Crate.json, and not under the scene's.
    const char* expected[] = {
        "broken.json: /objects/0/children/0/components/0/activeLayer: required field \"activeLayer\" of UIBase on "
        "\"Canvas/Pause\" is left empty",
        "broken.json: /objects/1/components/0/sprite: no sprite file assets/sprites/nope.png",
        "broken.json: /objects/1/components/1/clip: audio clip \"sounds/nope.wav\": no such file",
        "broken.json: /objects/2/components/0/yuzhiti: assets/templates/NoSuchTemplate.json: no such template",
        "broken.json: /objects/2/components/0/geshu: expected an integer, found \"many\"",
        "assets/templates/Crate.json: /components/0/sprite: no sprite file assets/sprites/gone.png",
        "broken.json: /objects/3/template: assets/templates/Missing.json: no such template",
        "broken.json: /objects/4/components/0/controller: assets/anim/none.json: no such controller file",
        "broken.json: /objects/5/components/0/type: unknown class \"NoSuchClass\"",
        "broken.json: /objects/5/components/1/colour: unknown field \"colour\" of SpriteRenderer",
        "scene \"broken\": 10 problems",
    };
    // Looks for each line anywhere in the output, so their order is not tested. The "10 problems"
    // entry is what catches an additional, unexpected fault: when adding one to the fixture, add
    // its line here and raise the count, here and in the in-process test below.
    for (const char* line : expected) EXPECT_THAT(out, HasSubstr(line));
    EXPECT_THAT(out, Not(HasSubstr("Canvas/Menu"))) << "a layer whose activeLayer is set is not listed";
    EXPECT_THAT(out, Not(HasSubstr("Shadow")));
}

TEST_F(CheckSceneTest, ASoundSceneExitsZeroAndUsageErrorsTwo) {
    EXPECT_EQ(run("--check-scene sound --assets " + fixture()), 0) << read("out.txt") << read("err.txt");
    EXPECT_THAT(read("out.txt"), HasSubstr("scene \"sound\": no problems found"));
    const struct {
        std::string args, expected;
    } usage[] = {
        {"--check-scene nowhere --assets " + fixture(), "assets/scenes/nowhere.json: no such scene"},
        {"--check-scene ../broken --assets " + fixture(), "refused scene name"},
        {"--check-scene", "--check-scene needs a scene name"},
    };
    // Status 2 means that the check could not be carried out as asked, as opposed to 1 for a scene
    // that was checked and has problems. These messages are looked for in the error stream, while
    // problem lists go to standard output.
    for (const auto& u : usage) {
        EXPECT_EQ(run(u.args), 2) << u.args;
        EXPECT_THAT(read("err.txt"), HasSubstr(u.expected)) << u.args;
    }
}

TEST_F(CheckSceneTest, TheCheckRunsNoHookAndLeavesNothingBehind) {
    // The broken scene's hooks would fail on its empty fields if they ran: no log line says so.
    const fs::path saved = Assets::root();
    // The asset root is shared by the whole process, so it is put back at the end for the tests
    // that follow. The inner block destroys the engine before that happens.
    Assets::setRoot(fixture());
    {
        Engine engine;
        const auto problems = SceneCheck::run(engine, "broken");
        EXPECT_EQ(problems.size(), 10u);
        // Steps one frame after the check, so that anything it had left pending would get a chance
        // to act before the roots and the scene name are looked at.
        engine.frame(0.02);
        EXPECT_TRUE(engine.roots().empty());
        EXPECT_EQ(engine.activeSceneName(), "");
        EXPECT_THROW(engine.loadSceneNow("broken"), LoadError) << "outside a check the first fault still fails the load";
    }
    Assets::setRoot(saved);
}

// Works on the fixture's own engine and on assets written by the test, so problems come back as a
// list of strings in place of a process's output.
class RequiredFields : public EngineTest {};

TEST_F(RequiredFields, AreListedWhenEmptyWhateverTheirKind) {
    writeAsset("templates/T.json", R"({"name": "T"})");
    // "Empty" and "Full" name each other, so references to an object later in the file and to one
    // earlier are both covered. In "Empty", `waypoints` holds one good item and one null.
    writeAsset("scenes/r.json", R"({"objects": [
        {"name": "Empty", "components": [{"type": "NeedsAll", "waypoints": ["Full", null]}]},
        {"name": "Full", "components": [{"type": "NeedsAll", "target": "Full", "anchor": "Empty", "spawn": "T",
          "look": "shape:box", "waypoints": ["Empty"], "title": "x"}]},
        {"name": "Derived", "components": [{"type": "NeedsLess", "anchor": "Empty", "spawn": "T",
          "look": "shape:box", "waypoints": ["Empty"], "title": "x"}]}]})");
    std::vector<std::string> fields;
    // Keeps just the place: "…/components/0/target: required field…" becomes
    // "…/components/0/target". A problem of another kind has no ": required", so find returns
    // npos, the whole text is kept and the comparison below fails showing it.
    for (const std::string& p : SceneCheck::run(*engine, "r")) fields.push_back(p.substr(0, p.find(": required")));
    // ElementsAre also fixes the order, which is the one in which NeedsAll registers its fields.
    // `spare` is empty in all three objects and must not appear.
    EXPECT_THAT(fields, ::testing::ElementsAre("assets/scenes/r.json: /objects/0/components/0/target",
                                               "assets/scenes/r.json: /objects/0/components/0/anchor",
                                               "assets/scenes/r.json: /objects/0/components/0/spawn",
                                               "assets/scenes/r.json: /objects/0/components/0/look",
                                               "assets/scenes/r.json: /objects/0/components/0/waypoints",
                                               "assets/scenes/r.json: /objects/0/components/0/title"))
        << "a list with an empty item is listed; a set one, an optional one, and one a derived class "
           "does not need are not";
}

TEST_F(RequiredFields, NumbersBeyondTheirTypeAndMapsBeyondTheLimitsAreListedEachWithItsPlace) {
    // A map whose object sits at x = 1e39 (infinity as a float, a body Box2D cannot make) and a map
    // declaring 40000 x 40000 tiles in a few bytes: each is one listed problem, not a crash.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x20\0\0\0\x20", 24);
    // The length 24 is given above because the literal contains zero bytes; built from a plain C
    // string, the text would end at the first of them.
    writeAsset("maps/t.png", png);
    const std::string tileset =
        R"("tilesets": [{"firstgid": 1, "image": "t.png", "tilewidth": 16, "tileheight": 16, "tilecount": 4, "columns": 2}])";
    // 1e39 is a valid JSON number and fits a double, but the largest float is about 3.4e38.
    writeAsset("maps/far.tmj",
               R"({"type": "map", "orientation": "orthogonal", "width": 1, "height": 1, "tilewidth": 16,
        "tileheight": 16, )" +
                   tileset + R"(, "layers": [{"type": "objectgroup", "objects": [{"id": 1, "type": "T", "x": 1e39, "y": 0}]}]})");
    // The declared size comes to 1.6 billion tiles, while `data` holds a single one. The problem
    // expected below is the size, not the short data.
    writeAsset("maps/huge.tmj", R"({"type": "map", "orientation": "orthogonal", "width": 40000, "height": 40000, "tilewidth": 16,
        "tileheight": 16, )" + tileset +
                                    R"(, "layers": [{"type": "tilelayer", "width": 40000, "height": 40000, "data": [0]}]})");
    // Gives the map object's type "T" a template to match, leaving its x as the only fault in
    // far.tmj.
    writeAsset("templates/T.json", R"({"name": "T"})");
    writeAsset("scenes/n.json", R"({"objects": [
        {"name": "Far", "components": [{"type": "TileMap", "map": "maps/far.tmj"}]},
        {"name": "Huge", "components": [{"type": "TileMap", "map": "maps/huge.tmj"}]},
        {"name": "Cam", "components": [{"type": "Camera", "orthographicSize": 1e39}]}]})");
    const auto problems = SceneCheck::run(*engine, "n");
    // Has to be an ASSERT: the lines below index the list, which would be out of bounds if it were
    // shorter.
    ASSERT_EQ(problems.size(), 3u) << ::testing::PrintToString(problems);
    // A fault inside a map is reported as a chain: the scene's field that names the map, then the
    // map file, then the place within it.
    EXPECT_THAT(problems[0], HasSubstr("assets/scenes/n.json: /objects/0/components/0/map: assets/maps/far.tmj: "
                                       "/layers/0/objects/0/x: expected a number within the range of a float"));
    EXPECT_THAT(problems[1], HasSubstr("/objects/1/components/0/map: assets/maps/huge.tmj: /: the map is 40000 x 40000 tiles"));
    EXPECT_THAT(problems[2],
                HasSubstr("/objects/2/components/0/orthographicSize: expected a number within the range of a float"));
}

TEST_F(CheckSceneTest, EveryShippedSceneHasNoProblems) {
    // One engine serves all the scenes, which relies on a check leaving no objects behind for the
    // next.
    Engine engine;
    int scenes = 0;
    for (const auto& entry : fs::directory_iterator(Assets::root() / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        ++scenes;
        const std::string name = entry.path().stem().string();
        const auto problems = SceneCheck::run(engine, name);
        EXPECT_TRUE(problems.empty()) << name << ":\n" << ::testing::PrintToString(problems);
    }
    // Without a lower bound the test would also pass if the folder held no scenes and the loop
    // checked nothing.
    EXPECT_GE(scenes, 5);
}

}  // namespace
}  // namespace tumblet::test
