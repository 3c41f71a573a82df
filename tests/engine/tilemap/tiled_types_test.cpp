// The game's classes in the map editor: the exported project's custom types (a class per template
// with typed members and the template's values as defaults, enums by name), maps whose objects use
// those classes or Tiled's object templates (.tx) loading as the same objects written with plain
// properties, and faults of a template reference named with file and place.

#include "tests/support/EngineTest.h"

#include "engine/assets/Dump.h"
#include "engine/assets/SceneCheck.h"
#include "engine/core/Behaviour.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tilemap/TileMapAsset.h"
#include "engine/tilemap/TiledProject.h"
#include "engine/tween/Ease.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

using ::testing::HasSubstr;
using json = nlohmann::json;

namespace tumblet {

/// A behaviour with one field of each kind the editor shows.
class TypedLink : public Behaviour {
    TUMBLET_COMPONENT(TypedLink)
    Ref<GameObject> target;
    // The Walker template of the tests sets 2 here and InBounce for ease, so an expected 2 proves
    // that the template's value won over this default.
    float speed = 1.5f;
    int count = 3;
    bool loud = false;
    Vec2 direction{1, 0};
    std::string label = "plain";
    Color tint = Color::white();
    Ease ease = Ease::OutQuad;
};

// Templates, map properties and the exported members find the fields by these strings, so renaming
// one breaks the JSON and the expected messages below.
TUMBLET_REFLECT(TypedLink) {
    t.field("target", &TypedLink::target);
    t.field("speed", &TypedLink::speed);
    t.field("count", &TypedLink::count);
    t.field("loud", &TypedLink::loud);
    t.field("direction", &TypedLink::direction);
    t.field("label", &TypedLink::label);
    t.field("tint", &TypedLink::tint);
    t.field("ease", &TypedLink::ease);
}

namespace test {
namespace {

// Builds the 24 bytes of a PNG that give its size: signature, chunk length 13, "IHDR", then width
// and height. What follows is plain text, so the file can be measured but not decoded.
std::string pngHeader(int w, int h) {
    // The length 16 has to be given: the literal holds zero bytes, and a string made from the bare
    // pointer would stop after the 8-byte signature.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores both numbers as four bytes, highest first: 64 becomes 00 00 00 40.
    for (int v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
    return s + "rest of the picture";
}

/// A 4 x 2 map with one object layer; `objects` are its objects.
json mapWith(const json& objects) {
    // 4 x 2 tiles of 16 pixels make a map of 64 x 32 pixels. The next object id, 9, lies above the
    // ids 1 to 3 that the tests use.
    json m = json::parse(R"({
      "type": "map", "orientation": "orthogonal", "renderorder": "right-down", "infinite": false,
      "width": 4, "height": 2, "tilewidth": 16, "tileheight": 16, "nextlayerid": 2, "nextobjectid": 9,
      "tilesets": [{"firstgid": 1, "source": "tiles.tsj"}],
      "layers": [{"type": "objectgroup", "id": 1, "name": "Things", "draworder": "topdown", "opacity": 1,
                  "visible": true, "x": 0, "y": 0, "objects": []}]})");
    // The layer is the only one, which is why the places in the expected messages all begin with
    // /layers/0/objects.
    m["layers"][0]["objects"] = objects;
    return m;
}

// Fixture with a tileset, the game template tt/Walker and the object template walker.tx. Tests
// write a map that uses them, load it as the scene "level" and compare dumps of the resulting
// objects.
class TiledTypes : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // 64 x 32 pixels hold 4 columns and 2 rows of 16-pixel tiles, which agrees with the
        // tileset's columns of 4 and tilecount of 8.
        writeAsset("maps/tiles.png", pngHeader(64, 32));
        writeAsset("maps/tiles.tsj", R"({"type": "tileset", "name": "tiles", "image": "tiles.png",
            "imagewidth": 64, "imageheight": 32, "tilewidth": 16, "tileheight": 16, "tilecount": 8,
            "columns": 4, "margin": 0, "spacing": 0})");
        // The root's TypedLink sets only speed and ease, so its other fields show the class's
        // defaults. The child has a TypedLink too, whose fields are reached through its path, as
        // in "Eye/label".
        writeAsset("templates/tt/Walker.json", R"({"name": "Walker", "components": [
            {"type": "SpriteRenderer", "sprite": "shape:circle", "size": [0.5, 0.5], "color": [1, 0, 0, 1]},
            {"type": "TypedLink", "speed": 2, "ease": "InBounce"}],
            "children": [{"name": "Eye", "components": [{"type": "TypedLink", "label": "eye"}]}]})");
        // What the editor saves for an object template (Tiled 1.8, XML): a class and properties,
        // one of them a class property with two members changed.
        writeAsset("maps/walker.tx", R"(<?xml version="1.0" encoding="UTF-8"?>
<template>
 <object name="Spawned" type="tt/Walker" width="16" height="16">
  <properties>
   <property name="label" value="from the template"/>
   <property name="count" type="int" value="7"/>
   <property name="fields" type="class" propertytype="tt/Walker">
    <properties>
     <property name="loud" type="bool" value="true"/>
     <property name="ease" propertytype="Ease" value="InOutSine"/>
    </properties>
   </property>
  </properties>
 </object>
</template>
)");
    }

    // Writes the map and a scene with a single TileMap on it, then loads that scene. A test may
    // call it repeatedly, and each call replaces the map file of the one before.
    void loadMap(const json& map) {
        writeAsset("maps/level.tmj", map.dump(1));
        // The path is the same at every call. A map still cached from the call before would make a
        // test compare that map with itself and pass.
        TileMapAsset::clearCache();
        writeAsset("scenes/level.json", R"({"settings": {"referenceResolution": [64, 32]}, "objects": [
            {"name": "Map", "components": [{"type": "TileMap", "map": "maps/level.tmj"}]}]})");
        engine->loadSceneNow("level");
    }

    // The dump goes through text into the plain json type, which compares objects by key and not
    // by the order in which the keys were written.
    json objects() { return json::parse(SceneDump::dump(*engine)["objects"].dump()); }
};

/// The same three objects three ways: plain properties, the project's class properties, and an
/// object template with the object's own overrides.
json plainObjects() {
    // A has no properties and shows the template's values alone. B's target is the id of A, its
    // direction is a JSON array kept as a string, and its tint puts alpha first: #8000ff00 is
    // green at alpha 0x80. Object 3 spells out what walker.tx and its override add up to.
    return json::parse(R"([
      {"id": 1, "name": "A", "type": "tt/Walker", "point": true, "x": 8, "y": 8, "width": 0, "height": 0, "rotation": 0, "visible": true},
      {"id": 2, "name": "B", "type": "tt/Walker", "x": 16, "y": 0, "width": 16, "height": 16, "rotation": 0, "visible": true,
       "properties": [{"name": "speed", "type": "float", "value": 4},
                      {"name": "tint", "type": "color", "value": "#8000ff00"},
                      {"name": "direction", "type": "string", "value": "[0, 1]"},
                      {"name": "ease", "type": "string", "value": "Linear"},
                      {"name": "target", "type": "object", "value": 1},
                      {"name": "Eye/label", "type": "string", "value": "blue"},
                      {"name": "SpriteRenderer.flipX", "type": "bool", "value": true}]},
      {"id": 3, "name": "Spawned", "type": "tt/Walker", "x": 32, "y": 16, "width": 16, "height": 16, "rotation": 0, "visible": true,
       "properties": [{"name": "label", "type": "string", "value": "mine"},
                      {"name": "count", "type": "int", "value": 7},
                      {"name": "loud", "type": "bool", "value": true},
                      {"name": "ease", "type": "string", "value": "InOutSine"}]}])");
}

// B leaves its type empty, so its class has to come from the propertytype. Object 3 gives neither
// name, type nor size: "Spawned", tt/Walker and 16 x 16 are in walker.tx.
json typedObjects() {
    return json::parse(R"([
      {"id": 1, "name": "A", "type": "tt/Walker", "point": true, "x": 8, "y": 8, "width": 0, "height": 0, "rotation": 0, "visible": true},
      {"id": 2, "name": "B", "type": "", "x": 16, "y": 0, "width": 16, "height": 16, "rotation": 0, "visible": true,
       "properties": [{"name": "fields", "type": "class", "propertytype": "tt/Walker",
                       "value": {"speed": 4, "tint": "#8000ff00", "direction": "[0, 1]", "ease": "Linear",
                                 "target": 1, "Eye/label": "blue", "SpriteRenderer.flipX": true}}]},
      {"id": 3, "template": "walker.tx", "x": 32, "y": 16,
       "properties": [{"name": "label", "type": "string", "value": "mine"}]}])");
}

// Dumps the scene of the plain map as the reference, then loads the typed map over it and expects
// an equal dump.
TEST_F(TiledTypes, ClassPropertiesAndObjectTemplatesLoadAsThePlainPropertiesTheyStandFor) {
    loadMap(mapWith(plainObjects()));
    const json plain = objects();
    // This pointer belongs to the first scene, so it is used up before the second loadMap.
    const auto* b = at("Map/Things/B").getComponent<TypedLink>();
    // Linear is not the template's InBounce. The check shows that properties were applied at all,
    // otherwise two maps that both ignored them would still compare equal.
    ASSERT_EQ(b->ease, Ease::Linear);
    ASSERT_EQ(b->target.get(), &at("Map/Things/A"));

    loadMap(mapWith(typedObjects()));
    EXPECT_EQ(objects(), plain);
    const auto* spawned = at("Map/Things/Spawned").getComponent<TypedLink>();
    EXPECT_EQ(spawned->label, "mine") << "the object's own property over the template's";
    EXPECT_EQ(spawned->count, 7) << "the template's property";
    EXPECT_TRUE(spawned->loud) << "the template's class member";
    EXPECT_FLOAT_EQ(spawned->speed, 2) << "members left out are the game template's values";
    EXPECT_EQ(at("Map/Things/A").getComponent<TypedLink>()->ease, Ease::InBounce);
}

// The object and walker.tx both hold a property called "fields". They are merged member by member:
// speed 9 comes from the object, loud and ease from the .tx.
TEST_F(TiledTypes, AnInstanceOverridesSomeMembersOfItsTemplatesClassProperty) {
    json typed = typedObjects();
    typed[2]["properties"].push_back(
        json::parse(R"({"name": "fields", "type": "class", "propertytype": "tt/Walker", "value": {"speed": 9}})"));
    loadMap(mapWith(typed));
    const auto* spawned = at("Map/Things/Spawned").getComponent<TypedLink>();
    EXPECT_FLOAT_EQ(spawned->speed, 9);
    EXPECT_TRUE(spawned->loud) << "the template's other members stay";
    EXPECT_EQ(spawned->ease, Ease::InOutSine);
}

// One row of the table: the name that ends the test's name, an edit that puts a single fault into
// typedObjects(), and the text the message must contain. GoogleTest wants the names unique and
// made of letters, digits or underscores.
struct BadReference {
    const char* name;
    // The second argument writes an asset from its path and text, for rows whose fault lies in a
    // .tx file of their own.
    std::function<void(json& objects, const std::function<void(const std::string&, const std::string&)>& write)> change;
    const char* expected;
};

// The parameter comes in through the interface because TiledTypes is already a test fixture.
// TestWithParam would add a second testing::Test base.
class BadTemplateReferences : public TiledTypes, public ::testing::WithParamInterface<BadReference> {};

TEST_P(BadTemplateReferences, AreListedByTheSceneCheckWithFileAndPlace) {
    json objs = typedObjects();
    // writeAsset belongs to the fixture, out of reach for the table's lambdas, so they get it
    // wrapped.
    GetParam().change(objs, [this](const std::string& n, const std::string& t) { writeAsset(n, t); });
    // The files are written here without loadMap, which would load the faulty scene before the
    // check could report on it.
    writeAsset("maps/level.tmj", mapWith(objs).dump(1));
    writeAsset("scenes/level.json",
               R"({"objects": [{"name": "Map", "components": [{"type": "TileMap", "map": "maps/level.tmj"}]}]})");
    const auto problems = SceneCheck::run(*engine, "level");
    // One fault has to give one message, so a follow-up complaint about the same object fails the
    // test too.
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    // The message leads from the scene file to the component's map field and on to the map file.
    // The row's text continues with the place inside the map.
    EXPECT_THAT(problems[0], HasSubstr("assets/scenes/level.json: /objects/0/components/0/map: assets/maps/level.tmj: "));
    EXPECT_THAT(problems[0], HasSubstr(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadTemplateReferences,
    ::testing::Values(
        BadReference{"MissingFile", [](json& o, const auto&) { o[2]["template"] = "gone.tx"; },
                     "/layers/0/objects/2/template: assets/maps/gone.tx: no such object template"},
        BadReference{"OutsideTheAssets", [](json& o, const auto&) { o[2]["template"] = "../../../etc/passwd.tx"; },
                     "/layers/0/objects/2/template: refused object template name"},
        BadReference{"NotATemplate", [](json& o, const auto&) { o[2]["template"] = "tiles.tsj"; },
                     "/layers/0/objects/2/template: assets/maps/tiles.tsj: an object template is a .tx (or .tj) file"},
        BadReference{"BrokenXml",
                     [](json& o, const auto& write) {
                         // The text ends inside the object's opening tag, so the XML cannot be
                         // parsed and the place within the file is just its root, "/".
                         write("maps/broken.tx", "<template><object name=\"x\"");
                         o[2]["template"] = "broken.tx";
                     },
                     "/layers/0/objects/2/template: assets/maps/broken.tx: /: not a readable object template"},
        BadReference{
            "TemplateValueThatDoesNotFit",
            [](json& o, const auto& write) {
                // "lots" fails while the .tx itself is being read, so the place is the map's
                // reference to it, ending in /template.
                write("maps/bad.tx", R"(<template><object type="tt/Walker">
                           <properties><property name="count" type="int" value="lots"/></properties></object></template>)");
                o[2]["template"] = "bad.tx";
            },
            "/layers/0/objects/2/template: assets/maps/bad.tx: /object/properties/0: expected a whole number, found \"lots\""},
        BadReference{"TemplatePropertyNamingNoField",
                     [](json& o, const auto& write) {
                         // This value reads well as a float. The fault shows only when the name is
                         // matched with the fields of tt/Walker, so the message names the object
                         // and says which .tx the property came from.
                         write("maps/bad.tx", R"(<template><object type="tt/Walker">
                           <properties><property name="sped" type="float" value="2"/></properties></object></template>)");
                         o[2]["template"] = "bad.tx";
                     },
                     "/layers/0/objects/2, from assets/maps/bad.tx: /object/properties/0/value: the template \"tt/Walker\" has "
                     "no field \"sped\""},
        BadReference{"ClassMemberNamingNoField", [](json& o, const auto&) { o[1]["properties"][0]["value"]["sped"] = 2; },
                     "/layers/0/objects/1/properties/0/value/sped: the template \"tt/Walker\" has no field \"sped\""},
        BadReference{"ClassOfAnotherTemplate", [](json& o, const auto&) { o[1]["type"] = "tt/Other"; },
                     "/layers/0/objects/1/type: the class \"tt/Other\" names no usable template"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TiledTypes, TheExportedProjectHoldsAClassForEveryTemplateWithTypedMembersAndItsEnums) {
    writeAsset("templates/tt/Plain.json", R"({"name": "Plain"})");
    // The unknown component must cost only this template its class: it is listed as a problem
    // while the others are still exported.
    writeAsset("templates/tt/Broken.json", R"({"name": "Broken", "components": [{"type": "NoSuchClass"}]})");
    const auto out = TiledProject::make(*engine, tempDir / "project", "/usr/games/tumblet");
    const json project = json::parse(out.project.dump());

    std::map<std::string, json> types;
    for (const json& t : project["propertyTypes"]) types[t["name"]] = t;
    ASSERT_TRUE(types.count("tt/Walker"));
    ASSERT_TRUE(types.count("tt/Plain")) << "a template without fields is still a class an object may copy";
    EXPECT_FALSE(types.count("tt/Broken"));
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_THAT(out.problems[0], HasSubstr("assets/templates/tt/Broken.json"));

    const json& walker = types["tt/Walker"];
    EXPECT_EQ(walker["type"], "class");
    std::map<std::string, json> members;
    for (const json& m : walker["members"]) members[m["name"]] = m;
    // The ASSERT leaves only this lambda, so the members after a missing one are still checked. It
    // also comes before members[name], which would insert an empty entry.
    auto expect = [&](const std::string& name, const char* type, const json& value) {
        ASSERT_TRUE(members.count(name)) << name;
        EXPECT_EQ(members[name]["type"], type) << name;
        EXPECT_EQ(members[name]["value"], value) << name;
    };
    expect("speed", "float", 2.0);  // the template's value, not the class's 1.5
    expect("count", "int", 3);
    expect("loud", "bool", false);
    expect("label", "string", "plain");
    // A vector is exported as a string of JSON, the form in which the maps above write their
    // direction.
    expect("direction", "string", "[1.0,0.0]");
    expect("tint", "color", "#ffffffff");
    // An unset reference is object id 0; the ids in these maps start at 1.
    expect("target", "object", 0);
    expect("sprite", "file", "shape:circle");
    // The template's [1, 0, 0, 1] is red, green, blue, alpha. The map's notation puts alpha first,
    // hence ff, ff, 00, 00.
    expect("color", "color", "#ffff0000");
    expect("ease", "string", "InBounce");
    EXPECT_EQ(members["ease"]["propertytype"], "Ease");
    expect("Eye/label", "string", "eye");  // a child's fields by its path
    EXPECT_FALSE(members.count("SpriteRenderer.color")) << "a name the first component already answers to";

    ASSERT_TRUE(types.count("Ease"));
    EXPECT_EQ(types["Ease"]["type"], "enum");
    // Maps therefore store the name, such as "InOutSine", and not its position in the list.
    EXPECT_EQ(types["Ease"]["storageType"], "string");
    EXPECT_EQ(types["Ease"]["values"][0], "Linear");
    // The count has to be changed along with the Ease enum.
    EXPECT_EQ(types["Ease"]["values"].size(), 31u);

    ASSERT_EQ(project["commands"].size(), 2u);
    EXPECT_EQ(project["commands"][0]["name"], "Play this level");
    // Tiled puts the path of the open map in place of %mapfile.
    EXPECT_THAT(project["commands"][0]["arguments"].get<std::string>(), HasSubstr("--map %mapfile"));
    EXPECT_EQ(project["commands"][1]["name"], "Check this level");
    // The path is relative to the project's directory: from tempDir/project to
    // tempDir/assets/maps.
    EXPECT_EQ(project["folders"][0], "../assets/maps");
    // The object types carry the same members, so an object's Type shows its fields at once.
    bool found = false;
    // Both sides are arrays, so the members must agree in order as well as in content.
    for (const auto& t : out.objectTypes)
        found = found || (t["name"] == "tt/Walker" && json::parse(t["properties"].dump()) == walker["members"]);
    EXPECT_TRUE(found);
}

// Uses the plain EngineTest, so the tt/ templates of the fixture above are not among those
// exported.
TEST_F(EngineTest, EveryShippedTemplateMakesAClassOfTheExportedProject) {
    const auto out = TiledProject::make(*engine, tempDir, "tumblet");
    EXPECT_TRUE(out.problems.empty()) << ::testing::PrintToString(out.problems);
    std::set<std::string> names;
    for (const auto& t : out.project["propertyTypes"]) names.insert(t["name"].get<std::string>());
    // An export without any classes would have no problems either; these two names show that
    // something was exported.
    EXPECT_TRUE(names.count("animdemo/Slime"));
    EXPECT_TRUE(names.count("MoshiMeiju")) << "the flying monster's mode as an enum";
}

// --- the editor re-saving a typed map ------------------------------------------------------------

bool haveTiled() { return std::system("command -v tiled >/dev/null 2>&1") == 0; }

// Takes the dump of the plain map as reference, lets the real editor load and save the typed map,
// and expects the saved file to give the same objects.
TEST_F(TiledTypes, ATypedMapReSavedByTheEditorLoadsAsThePlainOne) {
    if (!haveTiled()) GTEST_SKIP() << "the map editor \"tiled\" is not installed (scripts/install-deps.sh installs it)";
    loadMap(mapWith(plainObjects()));
    const json plain = objects();
    // Headless, the editor does not load the project, so it keeps a class property's members but
    // not its class name: the object names its class by its Type too.
    json typed = typedObjects();
    // Without this, B would have no class left once the editor had dropped the propertytype.
    typed[1]["type"] = "tt/Walker";
    // Leaves level.tmj on disk for the editor to open, and the scene file that names it for the
    // last load.
    loadMap(mapWith(typed));
    TiledProject::write(*engine, tempDir / "assets" / "maps", "tumblet");

    const auto maps = tempDir / "assets" / "maps";
    const auto home = tempDir / "editor-home";
    // Home and configuration directories inside tempDir keep the run away from the settings of
    // whoever starts the test. The offscreen platform lets Qt start without a display.
    std::filesystem::create_directories(home);
    const std::string cmd = "cd '" + maps.string() + "' && QT_QPA_PLATFORM=offscreen HOME='" + home.string() +
                            "' XDG_CONFIG_HOME='" + home.string() + "' XDG_RUNTIME_DIR='" + home.string() +
                            "' tiled --export-map json level.tmj resaved.tmj >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string resaved = readFile(maps / "resaved.tmj");
    // mapWith writes no such key, so finding it proves that the file is the editor's output.
    ASSERT_THAT(resaved, HasSubstr("\"tiledversion\"")) << "the editor wrote the file";
    // Had the editor written the template's contents into the object, the load below would no
    // longer go through a .tx reference.
    EXPECT_THAT(resaved, HasSubstr("walker.tx")) << "the template stays a reference";
    // The scene names level.tmj, so the saved map takes its place. The cache has to be cleared by
    // hand here because loadMap, which does that, would overwrite the file.
    std::filesystem::rename(maps / "resaved.tmj", maps / "level.tmj");
    TileMapAsset::clearCache();
    engine->loadSceneNow("level");
    EXPECT_EQ(objects(), plain) << resaved;
}

}  // namespace
}  // namespace test
}  // namespace tumblet
