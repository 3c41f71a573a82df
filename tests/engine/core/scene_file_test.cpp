// Scene files: references by path, templates, errors that name the file and the place, dumps.

#include "Probe.h"
#include "tests/support/EngineTest.h"

#include "engine/assets/Dump.h"
#include "engine/assets/Template.h"
#include "engine/core/SceneBuilder.h"
#include "engine/core/SceneManager.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace tumblet::test {
namespace {

// Checks how scene and template files become live objects, how a bad file fails, and how the built
// tree is dumped back to JSON. Each test starts from a fixture that empties the static Probe event
// list and writes the template Box, then writes its own scene text and loads it with loadSceneNow.
// A load either replaces the active scene or throws LoadError and leaves the old one in place, so
// the failure tests look at both the message and the surviving scene. The last test swaps the
// process-wide SceneBuilder, which must be put back before later tests load files.
class SceneFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The event list is static and outlives a test, so entries left by an earlier one would
        // break the check that no hook ran.
        Probe::events().clear();
        // The probe's target starts at the template's own root name, Box, and the tests rely on
        // Lid being its only child and on the 0.5 scale.
        writeAsset("templates/Box.json", R"({"name": "Box", "scale": [0.5, 0.5, 1],
            "components": [{"type": "Probe", "label": "box", "target": "Box/Lid"}],
            "children": [{"name": "Lid", "position": [0, 0.5, 0]}]})");
    }
};

TEST_F(SceneFileTest, ReferencesResolveByPathAndSiblingIndex) {
    writeAsset("scenes/refs.json", R"({"objects": [
        {"name": "Field", "children": [{"name": "Box"}, {"name": "Box"}, {"name": "Other"}]},
        {"name": "P", "components": [{"type": "Probe", "target": "Field/Box[1]", "numbers": [1, 2, 3]}]},
        {"template": "Box", "name": "Copied", "position": [2, 3, 0]}
      ]})");
    engine->loadSceneNow("refs");
    Probe* p = engine->find("P")->getComponent<Probe>();
    // Compared by address, since both siblings are named Box and a name could not tell them apart.
    // Indexes count from 0, so Box[1] is the second child.
    EXPECT_EQ(p->target.get(), &engine->roots()[0]->transform().getChild(1).gameObject());
    EXPECT_EQ(p->numbers.count(), 3);
    GameObject* copied = engine->find("Copied");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->transform().position(), (Vec3{2, 3, 0}));
    EXPECT_EQ(copied->getComponent<Probe>()->target->name(), "Lid") << "template paths resolve inside the template";
    // The scene entry overrides the name and position but leaves the template's scale: 3 + 0.5 *
    // 0.5 = 3.25.
    EXPECT_FLOAT_EQ(copied->transform().getChild(0).position().y, 3.25f) << "the child follows the template's scale";

    // The dump lists objects depth first, each parent before its children, and adds an index to a
    // path only where siblings share a name: Box[0] and Box[1], but plain Other.
    const auto dump = SceneDump::dump(*engine);
    std::vector<std::string> paths;
    for (const auto& o : dump["objects"]) paths.push_back(o["path"].get<std::string>());
    EXPECT_THAT(paths,
                ::testing::ElementsAre("Field", "Field/Box[0]", "Field/Box[1]", "Field/Other", "P", "Copied", "Copied/Lid"));
    // Entry 4 is P, after Field and its three children. Its reference is written back in the same
    // path form the scene file used.
    const auto& probeFields = dump["objects"][4]["components"][0]["fields"];
    EXPECT_EQ(probeFields["target"], "Field/Box[1]");
    EXPECT_EQ(probeFields["numbers"], nlohmann::ordered_json::parse("[1,2,3]"));
}

struct BadScene {
    // Becomes the test's name suffix, so it has to be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    const char* expected;  // part of the error message
};

class BadSceneTable : public SceneFileTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTable, FailsWithFileAndPlaceAndLoadsNothing) {
    const BadScene& c = GetParam();
    writeAsset("scenes/good.json", R"({"objects": [{"name": "Keep", "components": [{"type": "Probe"}]}]})");
    // A good scene has to be active first, so that the checks after the failure have something
    // that could have been lost.
    engine->loadSceneNow("good");
    // Drops what loading the good scene recorded; anything found later comes from the failed load.
    Probe::events().clear();
    writeAsset("scenes/bad.json", c.text);
    try {
        engine->loadSceneNow("bad");
        FAIL() << "the load should fail";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("assets/scenes/bad.json"));
        EXPECT_THAT(e.what(), HasSubstr(c.expected));
    }
    EXPECT_EQ(engine->activeSceneName(), "good");
    ASSERT_EQ(engine->roots().size(), 1u) << "nothing half-loads";
    EXPECT_EQ(engine->roots()[0]->name(), "Keep");
    EXPECT_TRUE(Probe::events().empty()) << "no hook of the failed file ran";
}

// Places in the messages are paths into the JSON with indexes from 0, so the second object is
// /objects/1. The range cases fail at different stages: 1e39 fits a double but not a float, so it
// parses and is refused when the field is read, while 1e400 overflows a double and the parser
// itself refuses it. 1e10 exceeds the int limit of 2147483647, and its exponent makes it parse as
// a floating-point number, hence the ".0" in the message. Layer 32 is the first value past the
// allowed range.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadSceneTable,
    ::testing::Values(
        BadScene{"malformed_json", "{\"objects\": [\n  {\"name\": }\n]}", "line 2"},
        BadScene{"unknown_class", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})",
                 "/objects/0/components/0/type: unknown class \"Nope\""},
        BadScene{"unknown_field", R"({"objects": [{"name": "X", "components": [{"type": "Probe", "speed": 1}]}]})",
                 "/objects/0/components/0/speed: unknown field \"speed\" of Probe"},
        BadScene{"wrong_kind", R"({"objects": [{"name": "X", "components": [{"type": "Probe", "label": 5}]}]})",
                 "/objects/0/components/0/label: expected a text, found 5"},
        BadScene{
            "unknown_reference",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}, {"name": "X", "components": [{"type": "Probe", "target": "Nowhere"}]}]})",
            "/objects/1/components/0/target: no object at path \"Nowhere\""},
        BadScene{"unknown_template", R"({"objects": [{"name": "X", "components": [{"type": "Probe", "spawn": "Ghost"}]}]})",
                 "/objects/0/components/0/spawn"},
        BadScene{"bad_list_item", R"({"objects": [{"name": "X", "components": [{"type": "Probe", "numbers": [1, "two"]}]}]})",
                 "item 1: expected an integer"},
        BadScene{"read_only_field", R"({"objects": [{"name": "X", "components": [{"type": "KeyButton", "held": true}]}]})",
                 "/objects/0/components/0/held: \"held\" cannot be set"},
        BadScene{"unknown_object_key", R"({"objects": [{"name": "X", "colour": 1}]})", "/objects/0/colour: unknown key"},
        BadScene{"layer_out_of_range", R"({"objects": [{"name": "X", "layer": 32}]})", "layer must be 0..31"},
        // Numbers are checked in the type they are kept in: a float field, a position, a whole
        // number written as a float.
        BadScene{"float_beyond_float_range",
                 R"({"objects": [{"name": "X", "components": [{"type": "Camera", "orthographicSize": 1e39}]}]})",
                 "/objects/0/components/0/orthographicSize: expected a number within the range of a float, found 1e+39"},
        BadScene{"position_beyond_float_range", R"({"objects": [{"name": "X", "position": [1e39, 0]}]})",
                 "/objects/0: expected a vector [x, y, z], found a list of 2"},
        BadScene{"number_beyond_double_range", R"({"objects": [{"name": "X", "position": [1e400, 0]}]})",
                 "malformed JSON ([json.exception.out_of_range.406] number overflow parsing '1e400')"},
        BadScene{"integer_beyond_int_range",
                 R"({"objects": [{"name": "X", "components": [{"type": "Probe", "numbers": [1e10]}]}]})",
                 "item 0: expected an integer in range, found 10000000000.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFileTest, SceneNamesOutsideTheAssetsFolderAreRefused) {
    // The third name starts inside the folder but climbs out: a/.. cancels itself and the second
    // .. goes one level above.
    for (const char* name : {"../secret", "/etc/passwd", "a/../../b"}) {
        EXPECT_THROW(engine->loadSceneNow(name), LoadError) << name;
    }
    EXPECT_THROW(engine->loadSceneNow("missing"), LoadError);
}

// The scene only names the template in a field and never makes a copy, so the error has to surface
// during the scene load. The message points into the template's file, where the path starts at the
// template's single root object.
TEST_F(SceneFileTest, TemplateWithAnErrorFailsTheSceneThatNamesIt) {
    writeAsset("templates/Broken.json", R"({"name": "Broken", "components": [{"type": "Probe", "label": []}]})");
    writeAsset("scenes/uses.json", R"({"objects": [{"name": "X", "components": [{"type": "Probe", "spawn": "Broken"}]}]})");
    try {
        engine->loadSceneNow("uses");
        FAIL();
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("assets/templates/Broken.json"));
        EXPECT_THAT(e.what(), HasSubstr("/components/0/label"));
    }
}

TEST_F(SceneFileTest, TwoRunsWithTheSameSeedDumpTheSame) {
    writeAsset("scenes/rand.json", R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]}]})");
    auto run = [&] {
        Log::clear();
        engine = std::make_unique<Engine>();
        // Seeded before the load, so that random numbers drawn from there on follow the same
        // sequence in both runs.
        engine->random().seed(7);
        engine->loadSceneNow("rand");
        for (int i = 0; i < 5; ++i) {
            instantiate(Template::named("Box"), Vec3{engine->random().range(0.0f, 1.0f), 0, 0});
            engine->frame(0.02);
        }
        // The first dump builds the JSON and the second turns it into text, so the comparison
        // covers the order of keys and objects as well as their values.
        return SceneDump::dump(*engine).dump();
    };
    const std::string first = run();
    EXPECT_EQ(first, run());
}

/// Builds every scene and template as one object named after it, without reading any file.
class NamingBuilder : public SceneBuilder {
public:
    BuiltScene buildScene(Engine& engine, const std::string& name) override {
        BuiltScene b;
        b.roots.push_back(&engine.createSpawning("Built " + name, nullptr));
        // A list of key and value pairs becomes a JSON object, which the test reads back by key.
        b.settings = {{"answer", 42}};
        b.referenceResolution = {320, 480};
        return b;
    }
    GameObject& buildTemplate(Engine& engine, const Template& source, Transform* parent) override {
        return engine.createSpawning("Copy of " + source.name(), parent);
    }
};

/// Puts the file-based builder back however the test ends.
struct BuilderSwap {
    // install returns the builder it replaces. The pointer is not owned, so the builder passed in
    // must outlive this object.
    explicit BuilderSwap(SceneBuilder* b) : previous(SceneBuilder::install(b)) {}
    // Restores the saved builder whatever is installed by then, including the null one the test
    // sets midway.
    ~BuilderSwap() { SceneBuilder::install(previous); }
    SceneBuilder* previous;
};

TEST_F(SceneFileTest, TheEngineBuildsScenesAndTemplatesThroughTheInstalledBuilder) {
    NamingBuilder naming;
    // Taken before the swap and used on both sides of it, so one template is built first by
    // NamingBuilder and then by the file-based builder.
    const Template box = Template::named("Box");
    {
        BuilderSwap swap(&naming);
        ASSERT_NE(swap.previous, nullptr) << "the assets layer installs the file-based builder";
        engine->loadSceneNow("nowhere");  // no such file: the builder alone makes it
        EXPECT_EQ(engine->activeSceneName(), "nowhere");
        EXPECT_NE(engine->find("Built nowhere"), nullptr);
        // The fallback 0 differs from 42, so a match shows that the builder's settings reached the
        // engine.
        EXPECT_EQ(engine->sceneSettings().value("answer", 0), 42);
        EXPECT_EQ(engine->screenSize(), (Vec2{320, 480})) << "headless, the screen follows the scene";
        EXPECT_EQ(engine->instantiate(box, nullptr).name(), "Copy of Box");

        // None installed: a load fails as a bad file does, and the old scene stays.
        SceneBuilder::install(nullptr);
        EXPECT_THROW(engine->loadSceneNow("other"), LoadError);
        EXPECT_EQ(engine->activeSceneName(), "nowhere");
        // The old object is still found, so the failure came before the active scene was unloaded.
        EXPECT_NE(engine->find("Built nowhere"), nullptr);
    }
    // The file-based builder is back: a copy of the template is the template's tree.
    GameObject& copy = engine->instantiate(box, Vec3{1, 2, 0});
    EXPECT_EQ(copy.name(), "Box");
    // The one child is Lid from the file, which NamingBuilder never creates.
    EXPECT_EQ(copy.transform().childCount(), 1);
}

}  // namespace
}  // namespace tumblet::test
