// Tile maps made with the map editor: the layers a map makes and where they sit, what a tile layer
// draws, the solid tiles merged into colliders, the objects copied from templates with their
// properties, the errors a level author sees, and a map re-saved by the editor loading the same.

#include "tests/engine/render/RecordingBackend.h"
#include "tests/support/EngineTest.h"

#include "engine/assets/Dump.h"
#include "engine/core/Behaviour.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tilemap/TileLayer.h"
#include "engine/tilemap/TileMap.h"
#include "engine/tilemap/TileMapAsset.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <functional>

using ::testing::HasSubstr;
using json = nlohmann::json;

namespace tumblet {

/// A behaviour of the test's templates: fields that map properties set.
class MapLink : public Behaviour {
    // Map properties reach these fields by the names given in the reflection block below. The
    // Marker template carries the component twice, on its root and on its child Tip, so a property
    // can be checked to land on one and leave the other alone.
    TUMBLET_COMPONENT(MapLink)
    Ref<GameObject> target;
    float speed = 1;
    Vec2 direction{0, 0};
    std::string label;
};

// The strings are what map files and template JSON spell, for example "speed" or "Tip/target".
// Renaming one here means changing baseMap(), the Marker template and the expected error texts
// with it.
TUMBLET_REFLECT(MapLink) {
    t.field("target", &MapLink::target);
    t.field("speed", &MapLink::speed);
    t.field("direction", &MapLink::direction);
    t.field("label", &MapLink::label);
}

namespace test {
namespace {

// Makes just enough of a PNG for its size to be read: the signature, the start of the header
// chunk, then width and height. What follows is plain text and not pixel data, so these tests
// depend on nothing but the two sides.
std::string pngHeader(int w, int h) {
    // The explicit length of 16 is needed because the literal holds zero bytes, at which a plain C
    // string would end. It counts 8 signature bytes, 4 bytes of chunk length and the 4 letters
    // IHDR.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Writes both sides as four bytes, highest first, as PNG stores them: 64 becomes 00 00 00 40.
    for (int v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
    return s + "rest of the picture";
}

/// A 6 x 4 map of 16-pixel tiles: a faded back layer, a solid ground layer (a ledge in row 1 and
/// the floor in row 3, on physics layer 8, tagged "pingtai") and an object layer.
json baseMap() {
    // The top three bits of a tile number are flip flags: 2147483650 is 0x80000002, tile 2 flipped
    // in x; 1073741826 is 0x40000002, flipped in y; 536870914 is 0x20000002, flipped on the
    // diagonal. Tests and the table of bad maps reach into this text by index, such as
    // layers[1].properties[1] for physicsLayer, so new layers, objects or properties belong at the
    // end of their lists. Object 3 refers to objects 1 and 2 by id, and object 4 has no class on
    // purpose.
    return json::parse(R"({
      "type": "map", "orientation": "orthogonal", "renderorder": "right-down", "infinite": false,
      "width": 6, "height": 4, "tilewidth": 16, "tileheight": 16, "nextlayerid": 4, "nextobjectid": 6,
      "tilesets": [{"firstgid": 1, "source": "tiles.tsj"}],
      "layers": [
        {"type": "tilelayer", "id": 1, "name": "Back", "width": 6, "height": 4, "x": 0, "y": 0,
         "opacity": 0.5, "visible": true, "offsetx": 8, "offsety": -16,
         "data": [0, 0, 0, 0, 0, 0,
                  7, 0, 0, 0, 0, 0,
                  0, 0, 0, 0, 0, 8,
                  0, 0, 0, 0, 0, 0]},
        {"type": "tilelayer", "id": 2, "name": "Ground", "width": 6, "height": 4, "x": 0, "y": 0,
         "opacity": 1, "visible": true,
         "properties": [{"name": "solid", "type": "bool", "value": true},
                        {"name": "physicsLayer", "type": "int", "value": 8},
                        {"name": "tag", "type": "string", "value": "pingtai"}],
         "data": [0, 0, 0, 0, 0, 0,
                  0, 0, 0, 0, 3, 3,
                  0, 0, 0, 0, 0, 0,
                  1, 2, 2147483650, 1073741826, 536870914, 1]},
        {"type": "objectgroup", "id": 3, "name": "Things", "draworder": "topdown", "opacity": 1,
         "visible": true, "x": 0, "y": 0,
         "objects": [
           {"id": 1, "name": "A", "type": "tm/Marker", "point": true, "x": 8, "y": 8, "width": 0,
            "height": 0, "rotation": 0, "visible": true},
           {"id": 2, "name": "B", "type": "tm/Marker", "x": 32, "y": 16, "width": 32, "height": 16,
            "rotation": 0, "visible": true,
            "properties": [{"name": "flipX", "type": "bool", "value": true},
                           {"name": "SpriteRenderer.sortingOrder", "type": "int", "value": 5},
                           {"name": "color", "type": "color", "value": "#80ff0000"},
                           {"name": "speed", "type": "float", "value": 2.5},
                           {"name": "direction", "type": "string", "value": "[1, -0.5]"},
                           {"name": "label", "type": "string", "value": "hello"},
                           {"name": "Tip/MapLink.label", "type": "string", "value": "deep"}]},
           {"id": 3, "name": "", "type": "tm/Marker", "gid": 2, "x": 0, "y": 64, "width": 16,
            "height": 16, "rotation": 90, "visible": true,
            "properties": [{"name": "target", "type": "object", "value": 1},
                           {"name": "Tip/target", "type": "object", "value": 2}]},
           {"id": 4, "name": "note", "type": "", "x": 0, "y": 0, "width": 10, "height": 10,
            "rotation": 0, "visible": true}]}],
      "properties": [{"name": "unitsPerTile", "type": "float", "value": 1}]})");
}

// Fixture for maps loaded through a scene. SetUp writes the pictures, the tileset and the
// template; a test then writes its map with writeMap and calls loadLevel, which writes a scene
// naming that map and loads it. The map has to be written before loadLevel, as the scene load
// reads it.
class TileMaps : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // 4 x 2 tiles of 16 pixels, no margin or spacing.
        writeAsset("maps/tiles.png", pngHeader(64, 32));
        // Sides of the largest 32-bit int, for the case where a header claims a size beyond the
        // limit.
        writeAsset("maps/huge.png", pngHeader(0x7FFFFFFF, 0x7FFFFFFF));
        // 16384 is the largest side allowed, so this picture gets past the side check and lets a
        // case reach the limit on the number of cells.
        writeAsset("maps/wide.png", pngHeader(16384, 16384));
        // 64 / 16 = 4 columns and 32 / 16 = 2 rows give 8 tiles; with firstgid 1 in the map they
        // are numbered 1 to 8, which is the range quoted in the error for tile 99.
        writeAsset("maps/tiles.tsj", R"({"type": "tileset", "name": "tiles", "image": "tiles.png",
            "imagewidth": 64, "imageheight": 32, "tilewidth": 16, "tileheight": 16, "tilecount": 8,
            "columns": 4, "margin": 0, "spacing": 0})");
        // The order of the components matters to the bad-map table: MapLink is at index 1, so a
        // value that does not fit its speed is reported at /components/1/speed.
        writeAsset("templates/tm/Marker.json", R"({"name": "Marker", "components": [
            {"type": "SpriteRenderer", "sprite": "shape:circle", "size": [0.5, 0.5]},
            {"type": "MapLink"}],
            "children": [{"name": "Tip", "components": [{"type": "MapLink", "label": "tip"}]}]})");
    }

    void writeMap(const json& map, const std::string& name = "maps/level.tmj") { writeAsset(name, map.dump(1)); }

    /// A scene with a camera that sees the whole map (16 pixels a tile on a 96 x 64 screen) and the
    /// map at (10, 20).
    void loadLevel(const std::string& map = "maps/level.tmj") {
        // The camera stands on the middle of the map, 10 + 6 / 2 = 13 and 20 + 4 / 2 = 22. An
        // orthographic size of 2 shows 4 units of height, and 64 pixels / 4 gives 16 pixels a
        // unit. The map is the second object, hence /objects/1/components/0/map in the expected
        // errors.
        writeAsset("scenes/level.json", R"({"settings": {"referenceResolution": [96, 64]}, "objects": [
            {"name": "Camera", "tag": "MainCamera", "position": [13, 22, -10],
             "components": [{"type": "Camera", "orthographicSize": 2}]},
            {"name": "Map", "position": [10, 20, 0], "components": [{"type": "TileMap", "map": ")" +
                                            map + R"("}]}]})");
        engine->loadSceneNow("level");
    }
};

// Checks the change of axes: the editor counts rows downward from the top, while the world's y
// grows upward from the map object's position at (10, 20).
TEST_F(TileMaps, LayersBecomeChildObjectsInTheEditorsOrderWithTheMapsBottomRowAtTheBottom) {
    writeMap(baseMap());
    loadLevel();
    const Transform& map = at("Map").transform();
    ASSERT_EQ(map.childCount(), 3);
    EXPECT_EQ(map.getChild(0).gameObject().name(), "Back");
    EXPECT_EQ(map.getChild(1).gameObject().name(), "Ground");
    EXPECT_EQ(map.getChild(2).gameObject().name(), "Things");

    auto* back = at("Map/Back").getComponent<TileLayer>();
    auto* ground = at("Map/Ground").getComponent<TileLayer>();
    ASSERT_TRUE(back && ground);
    // With two tile layers the orders run from -2 to -1, which leaves 0, the order of a sprite
    // that sets none, in front of them.
    EXPECT_EQ(back->sortingOrder, -2) << "tile layers draw below sprites, in the editor's order";
    EXPECT_EQ(ground->sortingOrder, -1);
    EXPECT_FLOAT_EQ(back->layer()->tint.a, 0.5f) << "the layer's opacity";
    // Tiled's offset (8, -16) pixels: half a tile right and one tile up.
    EXPECT_EQ(at("Map/Back").transform().position(), (Vec3{10.5f, 21, 0}));

    // Row 3 (the editor's last row) is the bottom row; the flip flags stay with the tile.
    EXPECT_EQ(ground->tileAt(0, 3), 1u);
    // The stored value keeps the flag bits beside the tile number, so code that wants the bare
    // number has to mask them off.
    EXPECT_EQ(ground->tileAt(2, 3), 2u | TileMapAsset::kFlipX);
    EXPECT_EQ(ground->tileAt(3, 3), 2u | TileMapAsset::kFlipY);
    EXPECT_EQ(ground->tileAt(4, 3), 2u | TileMapAsset::kFlipDiagonal);
    EXPECT_EQ(ground->tileAt(0, 0), 0u);
    const TileMap& tm = *at("Map").getComponent<TileMap>();
    // The centre of column 0, row 3 is 10 + 0.5 across and 20 + (4 - 3 - 0.5) = 20.5 up.
    EXPECT_EQ(tm.cellCenter(0, 3), (Vec3{10.5f, 20.5f, 0}));
    EXPECT_EQ(tm.cellCenter(5, 0), (Vec3{15.5f, 23.5f, 0}));
    // The inverse of cellCenter for a point off the centre: 15.9 - 10 = 5.9 lies in column 5, and
    // 23.1 - 20 = 3.1 is in the fourth row from the bottom, which is row 0.
    EXPECT_EQ(tm.cellAt({15.9f, 23.1f, 0}), (std::pair<int, int>{5, 0}));
}

TEST_F(TileMaps, UnitsPerTileScalesTheWholeMap) {
    json map = baseMap();
    // The map's first property is unitsPerTile; the scene's map object stays at (10, 20), so
    // positions grow away from that corner.
    map["properties"][0]["value"] = 2;
    writeMap(map);
    loadLevel();
    EXPECT_EQ(at("Map/Things/A").transform().position(), (Vec3{11, 27, 0})) << "(0.5, 3.5) tiles of 2 units";
    const auto colliders = at("Map/Ground").getComponents<BoxCollider2D>();
    ASSERT_EQ(colliders.size(), 2u);
    // The second collider is the floor, 6 x 1 tiles, which makes 12 x 2 units.
    EXPECT_EQ(colliders[1]->size(), (Vec2{12, 2}));
}

TEST_F(TileMaps, ATileLayerDrawsOnlyTheTilesInViewInOneBatchFromTheTilesetsPicture) {
    writeMap(baseMap());
    auto b = std::make_unique<RecordingBackend>();
    // The reference is taken before the pointer is moved into the render system, which owns the
    // backend from then on; the test reads the recorded quads through it.
    RecordingBackend& backend = *b;
    backend.size = {96, 64};
    engine->module<RenderSystem>().setBackend(std::move(b));
    loadLevel();
    engine->frame(0.02);
    EXPECT_EQ(backend.images.size(), 1u) << "one texture for the tileset";
    // The offset puts the back layer's right-hand tile at x 15.5 to 16.5, half outside a view that
    // ends at 16. It still counts as drawn.
    EXPECT_EQ(at("Map/Back").getComponent<TileLayer>()->lastDrawnTiles(), 2u);
    EXPECT_EQ(at("Map/Ground").getComponent<TileLayer>()->lastDrawnTiles(), 8u);
    // The back layer gives 2 tiles, the ground 2 for the ledge and 6 for the floor, and the three
    // markers one sprite each.
    ASSERT_EQ(backend.quads.size(), 10u + 3u) << "the tiles, then the markers";
    // The ground's floor: tile 1 at the lower left corner of the screen, 16 pixels square.
    const DrawQuad& first = backend.quads[2];
    EXPECT_EQ(first.center, (Vec2{8, 8}));
    EXPECT_EQ(first.size, (Vec2{16, 16}));
    EXPECT_FLOAT_EQ(first.uv.u0, 0);
    // Tile 1 is the first of four columns in the picture, so it spans 0 to 0.25 across.
    EXPECT_FLOAT_EQ(first.uv.u1, 0.25f);
    EXPECT_FLOAT_EQ(first.tint.a, 1);
    EXPECT_FLOAT_EQ(backend.quads[0].tint.a, 0.5f);
    // Floor column 2 is quad 2 + 2 = 4, and the next two columns hold the vertical and the
    // diagonal flip.
    EXPECT_TRUE(backend.quads[4].flipX);
    EXPECT_TRUE(backend.quads[5].flipY);
    EXPECT_FLOAT_EQ(backend.quads[6].angleDegrees, -90) << "a diagonal flip turns the tile";

    // Half the map out of view: only the columns the camera still sees are drawn.
    at("Camera").transform().setPosition({10, 22, -10});
    engine->frame(0.02);
    EXPECT_EQ(at("Map/Ground").getComponent<TileLayer>()->lastDrawnTiles(), 3u);
    EXPECT_EQ(at("Map/Back").getComponent<TileLayer>()->lastDrawnTiles(), 1u);
}

// A turned camera has a view that is no longer a box lined up with the tile grid's own width and
// height, so both the choice of visible tiles and their angle on the screen are checked.
TEST_F(TileMaps, UnderATurnedCameraTilesAreTurnedQuadsAtTheirPlaces) {
    writeMap(baseMap());
    auto b = std::make_unique<RecordingBackend>();
    RecordingBackend& backend = *b;
    backend.size = {96, 64};
    engine->module<RenderSystem>().setBackend(std::move(b));
    loadLevel();
    at("Camera").transform().setEulerAngles({0, 0, 90});
    engine->frame(0.02);
    auto* ground = at("Map/Ground").getComponent<TileLayer>();
    // Turned a quarter, the 6 x 4 view covers x 11 to 15 and y 19 to 25: four floor tiles and one
    // of the ledge. The check is a lower bound because tiles that touch the view's edge may be
    // counted too.
    EXPECT_GE(ground->lastDrawnTiles(), 5u) << "the floor and the ledge under the view";
    // The floor's second tile, centred on (11.5, 20.5) in the world.
    const Vec3 expected = Camera::main()->worldToScreenPoint({11.5f, 20.5f, 0});
    // Searches the quads instead of using an index, since the order of drawing is not what this
    // test is about.
    bool found = false;
    for (const DrawQuad& q : backend.quads)
        if (std::fabs(q.center.x - expected.x) < 1e-3f && std::fabs(q.center.y - expected.y) < 1e-3f) {
            found = true;
            // Turning the camera by +90 degrees turns what it sees by -90 on the screen.
            EXPECT_FLOAT_EQ(q.angleDegrees, -90);
            EXPECT_EQ(q.size, (Vec2{16, 16}));
        }
    EXPECT_TRUE(found);
}

// Checks the merging apart from any scene, in two ways: against a written list of rectangles, and
// by counting how often each tile is covered.
TEST(MergeRuns, RunsOfTilesBecomeFewRectanglesCoveringEachSolidTileOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<TileRect> expected;
    };
    // Rectangles are column, row, width, height, and the list is compared in order. Rows join
    // downward when their runs match in start and width: in Pillar the two single tiles join into
    // {0, 0, 1, 2}, but the floor's run of 3 stays apart, even though its first tile continues the
    // column.
    const Case cases[] = {
        {"Empty", {"....", "...."}, {}},
        {"Floor", {"....", "####"}, {{0, 1, 4, 1}}},
        {"Block", {".##.", ".##.", ".##."}, {{1, 0, 2, 3}}},
        {"LedgeAndFloor", {"....##", "......", "######"}, {{4, 0, 2, 1}, {0, 2, 6, 1}}},
        {"StepKeepsTheWiderRowWhole", {"##..", "####"}, {{0, 0, 2, 1}, {0, 1, 4, 1}}},
        {"Pillar", {"#..", "#..", "###"}, {{0, 0, 1, 2}, {0, 2, 3, 1}}},
        {"Checker", {"#.", ".#"}, {{0, 0, 1, 1}, {1, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.rows.empty() ? 0 : c.rows[0].size()), h = static_cast<int>(c.rows.size());
        // The rows are flattened one after another, so tile (x, y) sits at y * w + x, the same
        // index the coverage count uses.
        std::vector<bool> solid;
        for (const auto& r : c.rows)
            for (char ch : r) solid.push_back(ch == '#');
        const auto rects = TileMapAsset::mergeRuns(solid, w, h);
        EXPECT_EQ(rects, c.expected) << c.name;
        // Counts the rectangles over each tile. An overlap would give 2, a gap 0 on a solid tile,
        // and a rectangle spilling onto an empty tile 1 where 0 is expected.
        std::vector<int> covered(solid.size());
        for (const TileRect& r : rects)
            for (int y = r.row; y < r.row + r.height; ++y)
                for (int x = r.column; x < r.column + r.width; ++x) ++covered[y * w + x];
        for (std::size_t i = 0; i < solid.size(); ++i) EXPECT_EQ(covered[i], solid[i] ? 1 : 0) << c.name << " tile " << i;
    }
}

// Checks the colliders twice: by their sizes and offsets, then by casting rays at them, which
// shows that the physics world has them in the same places.
TEST_F(TileMaps, SolidTilesBecomeStaticBoxesOnTheNamedPhysicsLayerThatBodiesStandOn) {
    writeMap(baseMap());
    loadLevel();
    GameObject& ground = at("Map/Ground");
    EXPECT_EQ(ground.layer(), 8);
    EXPECT_EQ(ground.tag(), "pingtai");
    const auto boxes = ground.getComponents<BoxCollider2D>();
    ASSERT_EQ(boxes.size(), 2u) << "the ledge and the floor";
    EXPECT_EQ(boxes[0]->size(), (Vec2{2, 1}));
    // Offsets are from the layer object's position, in units. The ledge covers columns 4 and 5 of
    // row 1, so its centre is 4 + 1 = 5 across and 4 - 1 - 0.5 = 2.5 up.
    EXPECT_EQ(boxes[0]->offset(), (Vec2{5, 2.5f}));
    EXPECT_EQ(boxes[1]->size(), (Vec2{6, 1}));
    EXPECT_EQ(boxes[1]->offset(), (Vec2{3, 0.5f}));
    EXPECT_TRUE(at("Map/Back").getComponents<BoxCollider2D>().empty()) << "a layer not marked solid has no colliders";

    // Rays from above land on the floor's top (y 21) and on the ledge's (y 23), on layer 8 only.
    const RaycastHit2D floor = Physics2D::raycast({11, 30}, {0, -1}, 100, LayerMask::only(8));
    ASSERT_TRUE(floor);
    EXPECT_NEAR(floor.point.y, 21, 1e-3f);
    const RaycastHit2D ledge = Physics2D::raycast({15.5f, 30}, {0, -1}, 100, LayerMask::only(8));
    ASSERT_TRUE(ledge);
    EXPECT_NEAR(ledge.point.y, 23, 1e-3f);
    // The same ray as the first, limited to another layer, must miss; this ties the hits above to
    // the layer's physicsLayer property.
    EXPECT_FALSE(Physics2D::raycast({11, 30}, {0, -1}, 100, LayerMask::only(0)));
}

TEST_F(TileMaps, ObjectsCopyTheTemplateOfTheirClassAtTheirPlaceWithTheirPropertiesAsFields) {
    writeMap(baseMap());
    loadLevel();
    const Transform& things = at("Map/Things").transform();
    // The group has four objects, and the fourth, "note", has an empty type.
    ASSERT_EQ(things.childCount(), 3) << "the object without a class makes nothing";

    GameObject& a = at("Map/Things/A");
    // Pixels (8, 8) are half a tile right and half a tile down from the top: 10 + 0.5 and 20 + 4 -
    // 0.5.
    EXPECT_EQ(a.transform().position(), (Vec3{10.5f, 23.5f, 0})) << "a point: the point itself";
    const auto* aSprite = a.getComponent<SpriteRenderer>();
    EXPECT_FALSE(aSprite->flipX) << "the template's own values where the object sets none";
    EXPECT_EQ(aSprite->sortingOrder, 0);

    GameObject& b = at("Map/Things/B");
    // The box starts at (32, 16) and is 32 x 16, so its centre is at pixels (48, 24), or (3, 1.5)
    // tiles: 10 + 3 and 20 + 4 - 1.5.
    EXPECT_EQ(b.transform().position(), (Vec3{13, 22.5f, 0})) << "a rectangle: the centre of its box";
    const auto* bSprite = b.getComponent<SpriteRenderer>();
    // The property is a bare "flipX", matched to the component that has such a field; the next one
    // names its component, as "SpriteRenderer.sortingOrder".
    EXPECT_TRUE(bSprite->flipX);
    EXPECT_EQ(bSprite->sortingOrder, 5);
    EXPECT_NEAR(bSprite->color().r, 1, 1e-3f);
    // In "#80ff0000" the alpha comes first: 0x80 is 128 of 255, and the red after it is full.
    EXPECT_NEAR(bSprite->color().a, 128 / 255.0f, 1e-3f) << "Tiled's #AARRGGBB";
    EXPECT_EQ(bSprite->size, (Vec2{0.5f, 0.5f}));
    const auto* bLink = b.getComponent<MapLink>();
    EXPECT_FLOAT_EQ(bLink->speed, 2.5f);
    EXPECT_EQ(bLink->direction, (Vec2{1, -0.5f})) << "a vector written as JSON text";
    EXPECT_EQ(bLink->label, "hello");
    EXPECT_EQ(at("Map/Things/B/Tip").getComponent<MapLink>()->label, "deep") << "a child's field by its path";
    EXPECT_EQ(at("Map/Things/A/Tip").getComponent<MapLink>()->label, "tip");

    // A tile object stands on its point; turned 90 degrees clockwise about that point in the editor.
    GameObject& c = things.getChild(2).gameObject();
    EXPECT_EQ(c.name(), "Marker") << "an unnamed object keeps the template's name";
    EXPECT_NEAR(c.transform().position().x, 10.5f, 1e-4f);
    EXPECT_NEAR(c.transform().position().y, 19.5f, 1e-4f);
    // Clockwise is negative here, and -90 degrees reads back as 270.
    EXPECT_NEAR(c.transform().eulerAngles().z, 270, 1e-3f);
    // The map stores the number 1; the field must hold the copy made for object 1 in this scene.
    // The line after checks the same for object 2, through a path to the child.
    EXPECT_EQ(c.getComponent<MapLink>()->target.get(), &a) << "an object property names the copy of that object";
    EXPECT_EQ(c.transform().find("Tip")->gameObject().getComponent<MapLink>()->target.get(), &b);
}

TEST_F(TileMaps, ALayerAtTheSceneRootCopiesItsObjectsAsRootsAtTheSameWorldPlaces) {
    json map = baseMap();
    map["layers"][2]["properties"] = json::parse(R"([{"name": "atSceneRoot", "type": "bool", "value": true}])");
    writeMap(map);
    loadLevel();
    // The layer's own object is still made; it just has no children.
    EXPECT_EQ(at("Map/Things").transform().childCount(), 0);
    GameObject& a = at("A");
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(a.transform().localPosition(), (Vec3{10.5f, 23.5f, 0})) << "local is world at the root";
    EXPECT_EQ(at("B").transform().position(), (Vec3{13, 22.5f, 0}));
    EXPECT_EQ(engine->find("Marker")->getComponent<MapLink>()->target.get(), &a) << "object properties still name the copies";

    // A property name the layer does not know must fail the load, so a misspelt "atSceneRoot"
    // cannot pass unnoticed.
    map["layers"][2]["properties"] = json::parse(R"([{"name": "root", "type": "bool", "value": true}])");
    writeMap(map, "maps/bad.tmj");
    EXPECT_THROW(loadLevel("maps/bad.tmj"), LoadError);
}

TEST_F(TileMaps, ACachedMapBuildsAFreshCopyOnEachLoad) {
    writeMap(baseMap());
    loadLevel();
    // The map file is unchanged between the two loads. The counts below stay at 3 and 2, and would
    // grow if a second build added to what the first had made.
    engine->loadSceneNow("level");
    EXPECT_EQ(at("Map/Things").transform().childCount(), 3);
    EXPECT_EQ(at("Map/Ground").getComponents<BoxCollider2D>().size(), 2u);
}

// One row of the table: change spoils a fresh copy of baseMap(), and expected is a piece of the
// message that must come out. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores.
struct BadMap {
    const char* name;
    std::function<void(json&)> change;
    const char* expected;
};

// TileMaps supplies the fixture and WithParamInterface supplies GetParam, which is how GoogleTest
// adds parameters to a fixture that already has a base.
class BadMaps : public TileMaps, public ::testing::WithParamInterface<BadMap> {};

TEST_P(BadMaps, FailTheSceneNamingTheMapFileAndThePlace) {
    json map = baseMap();
    GetParam().change(map);
    writeMap(map, "maps/bad.tmj");
    try {
        loadLevel("maps/bad.tmj");
        // FAIL records the failure and returns from the test, so a map that loads by mistake does
        // not reach the checks below.
        FAIL() << "the scene loaded";
    } catch (const LoadError& e) {
        // The message starts with the place in the scene that named the map, then goes on to the
        // place inside the map file, so an author can follow it from one to the other.
        EXPECT_THAT(e.what(), HasSubstr("assets/scenes/level.json: /objects/1/components/0/map: "));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().expected));
    }
    // A failed load must leave no half-built objects behind.
    EXPECT_TRUE(engine->roots().empty());
}

// Most rows spoil one value and expect its JSON pointer in the message. PhysicsLayerBeyondAnInt
// uses 4294967304, which is 2^32 + 8: cut to 32 bits it would become 8, a valid layer, so the
// range has to be checked before the number is narrowed.
INSTANTIATE_TEST_SUITE_P(
    Table, BadMaps,
    ::testing::Values(
        BadMap{"TileInNoTileset", [](json& m) { m["layers"][1]["data"][3] = 99; },
               "assets/maps/bad.tmj: /layers/1/data/3: tile 99 is in no tileset (tiles 1..8)"},
        BadMap{"ShortData", [](json& m) { m["layers"][0]["data"].erase(0); },
               "assets/maps/bad.tmj: /layers/0/data: expected a list of 24 tile numbers"},
        BadMap{"NotATileNumber", [](json& m) { m["layers"][0]["data"][2] = "x"; },
               "/layers/0/data/2: expected a tile number, found \"x\""},
        BadMap{"Isometric", [](json& m) { m["orientation"] = "isometric"; }, "/orientation: only orthogonal maps"},
        BadMap{"Infinite", [](json& m) { m["infinite"] = true; }, "/infinite: infinite maps are not supported"},
        BadMap{"Compressed",
               [](json& m) {
                   // The data stays a plain list of numbers, so the case passes when the
                   // compression key itself is refused.
                   m["layers"][0]["encoding"] = "base64";
                   m["layers"][0]["compression"] = "zlib";
               },
               "/layers/0/compression: compressed tile data is not supported"},
        BadMap{"MissingTilesetFile", [](json& m) { m["tilesets"][0]["source"] = "gone.tsj"; },
               "/tilesets/0/source: no tileset file assets/maps/gone.tsj"},
        BadMap{"XmlTileset", [](json& m) { m["tilesets"][0]["source"] = "tiles.tsx"; }, "is not a JSON tileset"},
        BadMap{"TilesetOutsideAssets", [](json& m) { m["tilesets"][0]["source"] = "../../x.tsj"; }, "refused tileset name"},
        BadMap{"EmbeddedTilesetMissingItsPicture",
               [](json& m) {
                   // The tileset is written inside the map here, so the error points into the map
                   // file, and none.png is a picture that SetUp does not write.
                   m["tilesets"][0] = json::parse(R"({"firstgid": 1, "name": "t", "image": "none.png", "tilewidth": 16,
                                                     "tileheight": 16, "tilecount": 8, "columns": 4})");
               },
               "assets/maps/bad.tmj: /tilesets/0/image: no image file assets/maps/none.png"},
        BadMap{"PictureSmallerThanTheTileset",
               [](json& m) {
                   // The 64 x 32 picture holds 4 x 2 = 8 cells of 16 pixels, while 12 tiles in 4
                   // columns would need a third row.
                   m["tilesets"][0] = json::parse(R"({"firstgid": 1, "name": "t", "image": "tiles.png", "tilewidth": 16,
                                                     "tileheight": 16, "tilecount": 12, "columns": 4})");
               },
               "/tilesets/0/image: assets/maps/tiles.png holds 8 cells of the grid, not 12"},
        BadMap{"UnknownLayerProperty", [](json& m) { m["layers"][1]["properties"][0]["name"] = "Solid"; },
               "/layers/1/properties/0/value: unknown tile layer property \"Solid\""},
        BadMap{"PhysicsLayerOutOfRange", [](json& m) { m["layers"][1]["properties"][1]["value"] = 40; },
               "/layers/1/properties/1/value: physicsLayer: expected a layer number 0..31"},
        BadMap{"UnknownMapProperty", [](json& m) { m["properties"][0]["name"] = "scale"; },
               "/properties/0/value: unknown map property"},
        BadMap{"ClassWithoutTemplate", [](json& m) { m["layers"][2]["objects"][0]["type"] = "tm/Nothing"; },
               "/layers/2/objects/0/type: the class \"tm/Nothing\" names no usable template: "
               "assets/templates/tm/Nothing.json: no such template"},
        BadMap{"PropertyNamingNoField", [](json& m) { m["layers"][2]["objects"][1]["properties"][0]["name"] = "flipZ"; },
               "/layers/2/objects/1/properties/0/value: the template \"tm/Marker\" has no field \"flipZ\""},
        BadMap{"PropertyNamingAComponentWithoutTheField",
               [](json& m) { m["layers"][2]["objects"][1]["properties"][0]["name"] = "MapLink.flipX"; },
               "has no field \"MapLink.flipX\" on its components (no MapLink with that field)"},
        BadMap{"PropertyValueThatDoesNotFit",
               [](json& m) {
                   // Index 3 is the speed property. Text in place of a number is refused when the
                   // value is fitted to the template's field, so the message also names the
                   // template file and the component.
                   m["layers"][2]["objects"][1]["properties"][3] =
                       json::parse(R"({"name": "speed", "type": "string", "value": "fast"})");
               },
               "/layers/2/objects/1/properties: assets/templates/tm/Marker.json: /components/1/speed: expected a number, found "
               "\"fast\""},
        BadMap{"PropertyNamingNoChild", [](json& m) { m["layers"][2]["objects"][1]["properties"][0]["name"] = "Nope/flipX"; },
               "/layers/2/objects/1/properties/0/value: the template \"tm/Marker\" has no child \"Nope\""},
        BadMap{"ObjectPropertyNamingNoObject", [](json& m) { m["layers"][2]["objects"][2]["properties"][0]["value"] = 77; },
               "/layers/2/objects/2/properties/0/value: no object 77 in this map"},
        BadMap{"ObjectPropertyNamingAnObjectWithoutClass",
               [](json& m) { m["layers"][2]["objects"][2]["properties"][0]["value"] = 4; },
               "object 4 has no class, so nothing is made of it"},
        BadMap{"MissingObjectTemplate", [](json& m) { m["layers"][2]["objects"][0]["template"] = "coin.tx"; },
               "/layers/2/objects/0/template: assets/maps/coin.tx: no such object template"},
        // Numbers beyond what they are kept in, and declared sizes beyond the data or the limits.
        BadMap{"ObjectBeyondFloatRange", [](json& m) { m["layers"][2]["objects"][0]["x"] = 1e39; },
               "/layers/2/objects/0/x: expected a number within the range of a float, found 1e+39"},
        BadMap{"ObjectWhosePlaceOverflows",
               [](json& m) {
                   // Both numbers fit in a float, whose largest value is about 3.4e38, but the
                   // centre at 3e38 + 1.5e38 = 4.5e38 does not. The object as a whole is therefore
                   // named rather than one of its keys.
                   m["layers"][2]["objects"][1]["x"] = 3e38;
                   m["layers"][2]["objects"][1]["width"] = 3e38;
               },
               "/layers/2/objects/1: the object's place is beyond the range of a float"},
        BadMap{"LayerOffsetBeyondFloatRange", [](json& m) { m["layers"][0]["offsetx"] = -1e300; },
               "/layers/0/offsetx: expected a number within the range of a float"},
        BadMap{"PhysicsLayerBeyondAnInt", [](json& m) { m["layers"][1]["properties"][1]["value"] = 4294967304LL; },
               "/layers/1/properties/1/value: physicsLayer: expected a layer number 0..31"},
        BadMap{"HugeMapInAShortFile",
               [](json& m) {
                   // 40000 is below the limit of 65536 a side, but 40000 x 40000 is 1.6 billion
                   // tiles. The data lists still hold 24 numbers, so the size must be refused
                   // before their length is complained of.
                   m["width"] = m["height"] = 40000;
                   for (json& l : m["layers"]) l["width"] = l["height"] = 40000;
               },
               "assets/maps/bad.tmj: /: the map is 40000 x 40000 tiles, more than 16777216 tiles"},
        BadMap{"MapSideBeyondTheLimit",
               [](json& m) {
                   // 2^24 x 1 is exactly 16777216 tiles, which the limit on the total still
                   // allows, so it is the limit on a side that has to catch this map.
                   m["width"] = 1 << 24;
                   m["height"] = 1;
               },
               "/: the map is 16777216 x 1 tiles, more than 65536 a side"},
        BadMap{"TilesOfHugePixels", [](json& m) { m["tilewidth"] = 1 << 20; },
               "/: tiles of 1048576 x 16 pixels, more than 8192 a side"},
        BadMap{"PictureHeaderOfHugeSides",
               [](json& m) {
                   // The tileset asks for just 8 cells of one pixel; it is the size claimed in the
                   // picture's header that must be refused.
                   m["tilesets"][0] = json::parse(R"({"firstgid": 1, "name": "t", "image": "huge.png", "tilewidth": 1,
                                                     "tileheight": 1, "tilecount": 8, "columns": 4})");
               },
               "/tilesets/0/image: assets/maps/huge.png says it is 2147483647 x 2147483647 pixels (1 to 16384 a side)"},
        BadMap{"TilesetOfTooManyCells",
               [](json& m) {
                   // 16384 columns by 1024 rows make 16777216 cells. The picture is large enough
                   // to hold them and its sides are allowed, so the cap of 65536 cells is what
                   // remains to refuse it.
                   m["tilesets"][0] = json::parse(R"({"firstgid": 1, "name": "t", "image": "wide.png", "tilewidth": 1,
                                                     "tileheight": 1, "tilecount": 16777216, "columns": 16384})");
               },
               "/tilesets/0/image: a sheet of 16777216 cells: at most 65536 are allowed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TileMaps, GroupLayersNestedBeyondTheLimitAreRefusedWithoutRunningOutOfStack) {
    // 100,000 groups, each inside the one before: text, since a JSON value this deep would be
    // walked recursively to be written.
    json map = baseMap();
    // Emptying the list leaves the text "layers":[] in the dump as the one place to insert the
    // groups.
    map["layers"] = json::array();
    // Dumped without an indent, so there are no spaces inside the text that is searched for below.
    std::string text = map.dump();
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += R"({"type": "group", "layers": [)";
    for (int i = 0; i < 100000; ++i) nested += "]}";
    // The searched text is 11 characters long, and adding 10 to its start lands between the two
    // brackets.
    text.replace(text.find("\"layers\":[]") + 10, 0, nested);
    writeAsset("maps/deep.tmj", text);
    try {
        (void)TileMapAsset::read("maps/deep.tmj");
        FAIL() << "the map loaded";
    } catch (const LoadError& e) {
        // The pointer is checked by its beginning alone, since it repeats /layers/0 for each level
        // on the way down.
        EXPECT_THAT(e.what(), HasSubstr("assets/maps/deep.tmj: /layers/0/layers/0/layers/0/"));
        EXPECT_THAT(e.what(), HasSubstr("group layers nested more than 64 deep"));
    }
}

TEST_F(TileMaps, MalformedAndMissingMapsNameTheirFile) {
    writeAsset("maps/broken.tmj", "{\"type\": \"map\",\n \"width\": }");
    EXPECT_THROW(
        {
            try {
                loadLevel("maps/broken.tmj");
            } catch (const LoadError& e) {
                EXPECT_THAT(e.what(), HasSubstr("assets/maps/broken.tmj: line 2"));
                // The inner catch checks the text and then throws the same error on; without this
                // the outer EXPECT_THROW would see no exception and fail.
                throw;
            }
        },
        LoadError);
    EXPECT_THROW(
        {
            try {
                loadLevel("maps/none.tmj");
            } catch (const LoadError& e) {
                EXPECT_THAT(e.what(), HasSubstr("assets/maps/none.tmj: no such map"));
                throw;
            }
        },
        LoadError);
}

// --- the editor re-saving a map ------------------------------------------------------------------

bool haveTiled() { return std::system("command -v tiled >/dev/null 2>&1") == 0; }

/// Runs the editor headless: `tiled --export-map json in out`. Its settings go to `home`.
int tiledExport(const std::filesystem::path& in, const std::filesystem::path& out, const std::filesystem::path& home) {
    // Changes into the map's folder first, so out should be an absolute path, or it would be taken
    // from that folder. The offscreen platform lets the Qt program run without a display, and the
    // three directory variables keep its settings away from the user's own.
    const std::string cmd = "cd '" + in.parent_path().string() + "' && QT_QPA_PLATFORM=offscreen HOME='" + home.string() +
                            "' XDG_CONFIG_HOME='" + home.string() + "' XDG_RUNTIME_DIR='" + home.string() +
                            "' tiled --export-map json '" + in.filename().string() + "' '" + out.string() + "' >/dev/null 2>&1";
    // Zero means that both the change of folder and the export succeeded, as they are joined with
    // &&.
    return std::system(cmd.c_str());
}

/// What a scene is made of: the dump's objects (paths, flags, positions, fields) and every tile.
json sceneContent(Engine& engine) {
    // Passing through text gives a plain json value, whose objects compare equal whatever the
    // order of their keys.
    json out = json::parse(SceneDump::dump(engine)["objects"].dump());
    json tiles = json::array();
    // The tile lists are compared in the order the layers are found, so two scenes match only if
    // their layers are listed in the same order.
    for (TileLayer* l : engine.findObjectsOfType<TileLayer>()) tiles.push_back(l->layer()->tiles);
    out.push_back(tiles);
    return out;
}

TEST_F(TileMaps, AMapReSavedByTheEditorLoadsToTheSameScene) {
    // Skips rather than fails where the program is not on the PATH, so the remaining tests can
    // still run on such a machine.
    if (!haveTiled()) GTEST_SKIP() << "the map editor \"tiled\" is not installed (scripts/install-deps.sh installs it)";
    writeMap(baseMap());
    loadLevel();
    const json before = sceneContent(*engine);

    const auto maps = tempDir / "assets" / "maps";
    const auto home = tempDir / "editor-home";
    std::filesystem::create_directories(home);
    // Exports to a second file beside the first, which keeps relative names such as tiles.tsj
    // valid and leaves the input whole while it is being read.
    ASSERT_EQ(tiledExport(maps / "level.tmj", maps / "resaved.tmj", home), 0);
    std::ifstream in(maps / "resaved.tmj");
    const std::string resaved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(resaved.empty());
    // baseMap() has no such key, so finding it shows that the text did not simply come from the
    // test's own file.
    EXPECT_THAT(resaved, HasSubstr("\"tiledversion\"")) << "the editor wrote the file";
    std::filesystem::rename(maps / "resaved.tmj", maps / "level.tmj");
    // The new file has the same path as the one already loaded, so the cache is emptied to make
    // the next load read it from disk.
    TileMapAsset::clearCache();

    loadLevel();
    EXPECT_EQ(sceneContent(*engine), before);
}

// The same check on the map shipped with the demo scene, using the real assets folder. The
// editor's output goes into a copy, so the original files are left as they are.
TEST_F(EngineTest, TheDemoMapReSavedByTheEditorLoadsToTheSameScene) {
    if (!haveTiled()) GTEST_SKIP() << "the map editor \"tiled\" is not installed (scripts/install-deps.sh installs it)";
    // Loaded twice, so that what the scene keeps across loads (the text table of its pause layer)
    // stands where it stands after the reload below.
    engine->loadSceneNow("animdemo");
    engine->loadSceneNow("animdemo");
    const json before = sceneContent(*engine);
    // Without a tile layer in the scene the comparison at the end would say nothing about tiles.
    ASSERT_FALSE(engine->findObjectsOfType<TileLayer>().empty());

    // A copy of the assets folder, with the map re-saved by the editor in place.
    const auto copy = tempDir / "assets";
    // The copy has to be made while Assets::root() still names the original folder, which changes
    // with the setRoot call below.
    std::filesystem::copy(Assets::root(), copy, std::filesystem::copy_options::recursive);
    const auto home = tempDir / "editor-home";
    std::filesystem::create_directories(home);
    const auto map = copy / "maps" / "animdemo.tmj";
    ASSERT_EQ(tiledExport(map, copy / "maps" / "resaved.tmj", home), 0);
    // Replaces the copied map under its own name, since the scene asks for it by that name.
    std::filesystem::rename(copy / "maps" / "resaved.tmj", map);
    // From here on assets are looked up in the copy, so the load below takes the re-saved map.
    Assets::setRoot(copy);

    engine->loadSceneNow("animdemo");
    EXPECT_EQ(sceneContent(*engine), before);
}

}  // namespace
}  // namespace test
}  // namespace tumblet
