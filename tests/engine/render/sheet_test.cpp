// Sprite sheets: the cells a grid (cell size, margin, spacing) or named rectangles cut from one
// picture, cells drawn from the sheet's one texture, and the errors a level author sees.

#include "RecordingBackend.h"
#include "tests/support/EngineTest.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSheet.h"

#include <gmock/gmock.h>

#include <algorithm>

using ::testing::HasSubstr;

namespace tumblet::test {
namespace {

/// The first bytes of a PNG of that size: all that the loader reads before the first draw.
std::string pngHeader(int w, int h) {
    // The length is given because the literal holds zero bytes, at the first of which a plain C
    // string would end: 8 bytes of signature, 4 of chunk length and the 4 letters IHDR make 16.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores width and height as four bytes each, highest first: 54 is written as 00 00 00 36
    // in hex.
    for (int v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
    return s + "rest of the picture";
}

// Gives each test a picture and a sheet over it. The grid takes 1 + 2*16 + 2 + 1 = 36 of the 40
// rows, which leaves the last 4 for the "flag" rectangle; that one ends exactly at the right and
// bottom edges (40 + 14 = 54, 36 + 4 = 40).
class Sheets : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // 3 x 2 cells of 16 x 16 with a margin of 1 and a spacing of 2: 1 + 3*16 + 2*2 + 1 = 54 wide.
        writeAsset("sprites/critters.png", pngHeader(54, 40));
        // The count of 5 leaves out the last of the grid's 6 places, so the numbers 0..4 are grid
        // cells and the rectangle "flag" follows as cell 5. The image name is relative to the
        // sheet's own folder.
        writeAsset("sprites/critters.sheet.json", R"({"image": "critters.png",
            "grid": {"cellSize": [16, 16], "margin": 1, "spacing": 2, "count": 5},
            "names": {"slime0": 0, "slime1": 1},
            "rects": {"flag": [40, 36, 14, 4]}})");
    }
    // `value` is pasted in as JSON, so a sprite name must come with its quotes. The single object
    // and component put the value at /objects/0/components/0/sprite, the place the error tests
    // expect.
    std::string sceneWithSprite(const std::string& value) {
        return R"({"objects": [{"name": "S", "components": [{"type": "SpriteRenderer", "sprite": )" + value + "}]}]}";
    }
};

struct CellCase {
    const char* cell;
    PixelRect expected;
};

TEST_F(Sheets, CellsByNumberNameAndRectangle) {
    // Cells run left to right, then down, each step being cell size plus spacing, 18 pixels. Cell
    // 4 is column 1 of row 1: x = 1 + 18 = 19 and y = 1 + 18 = 19. A name and its number must give
    // the same rectangle, as "flag" and "5" do.
    const CellCase cases[] = {
        {"0", {1, 1, 16, 16}},  {"slime0", {1, 1, 16, 16}}, {"slime1", {19, 1, 16, 16}}, {"2", {37, 1, 16, 16}},
        {"3", {1, 19, 16, 16}}, {"4", {19, 19, 16, 16}},    {"flag", {40, 36, 14, 4}},   {"5", {40, 36, 14, 4}},
    };
    for (const CellCase& c : cases) {
        const Sprite s = Sprite::named(std::string("sprites/critters.sheet.json#") + c.cell);
        ASSERT_EQ(s.asset()->kind, SpriteAsset::Kind::Cell) << c.cell;
        const PixelRect r = s.asset()->sheet->cell(s.asset()->cell);
        EXPECT_EQ(r, c.expected) << c.cell;
        // The uv are fractions of the whole 54 x 40 picture with v growing downwards, so
        // multiplying by its size must give back pixels: for slime1, u0 is 19/54 and v1 is 17/40.
        const UvRect uv = s.asset()->uv();
        EXPECT_FLOAT_EQ(uv.u0 * 54, static_cast<float>(c.expected.x)) << c.cell;
        EXPECT_FLOAT_EQ(uv.v1 * 40, static_cast<float>(c.expected.y + c.expected.h)) << c.cell;
    }
    EXPECT_EQ(Sprite::named("sprites/critters.sheet.json#slime1"), Sprite::named("sprites/critters.sheet.json#slime1"));
    EXPECT_EQ(Sprite::named("sprites/critters.sheet.json#0").asset()->sheet,
              Sprite::named("sprites/critters.sheet.json#flag").asset()->sheet)
        << "one sheet for all its cells";
}

TEST_F(Sheets, CellsDrawFromTheSheetsOneTextureWithTheirOwnPart) {
    writeAsset("scenes/cells.json", R"({"objects": [
        {"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "sprites/critters.sheet.json#slime0"}]},
        {"name": "B", "components": [{"type": "SpriteRenderer", "sprite": "sprites/critters.sheet.json#4", "flipX": true}]},
        {"name": "C", "components": [{"type": "SpriteRenderer", "sprite": "sprites/critters.sheet.json#flag"}]}]})");
    auto b = std::make_unique<RecordingBackend>();
    // The render system takes ownership of the backend below, so the test keeps a reference to
    // read the records through; it is good only while the render system keeps this backend.
    RecordingBackend& backend = *b;
    engine->module<RenderSystem>().setBackend(std::move(b));
    engine->loadSceneNow("cells");
    frames(2);
    EXPECT_EQ(backend.images.size(), 1u) << "one texture for the whole sheet";
    // Two frames have run, yet one quad per sprite is expected, not one per sprite and frame. The
    // checks below index the quads in the order of the scene's objects, so a wrong count has to
    // stop the test here.
    ASSERT_EQ(backend.quads.size(), 3u);
    EXPECT_EQ(backend.quads[0].texture, backend.quads[1].texture);
    EXPECT_EQ(backend.quads[0].texture, backend.quads[2].texture);
    EXPECT_FLOAT_EQ(backend.quads[0].uv.u0, 1 / 54.0f);
    EXPECT_FLOAT_EQ(backend.quads[1].uv.v0, 19 / 40.0f);
    EXPECT_TRUE(backend.quads[1].flipX);
    // The flag's right edge is the picture's: (40 + 14) / 54 = 1.
    EXPECT_FLOAT_EQ(backend.quads[2].uv.u1, 1.0f);
    EXPECT_FLOAT_EQ(backend.quads[2].uv.v0, 36 / 40.0f);
}

// A scene's pictures leave with it: once the next scene has loaded, the textures only the old
// scene drew (pictures, shapes, sheets) are let go; a picture both scenes draw, or one something
// still holds, stays. A picture drawn again is made again.
TEST_F(Sheets, TexturesLeaveWithTheSceneThatDrewThem) {
    for (const char* png : {"sprites/a.png", "sprites/both.png", "sprites/held.png"}) writeAsset(png, pngHeader(8, 8));
    // Builds a scene with one unnamed object per sprite name; the names go in unescaped between
    // quotes.
    auto sceneOf = [](std::initializer_list<const char*> sprites) {
        std::string objects;
        for (const char* sprite : sprites)
            objects += std::string(objects.empty() ? "" : ",") + R"({"components": [{"type": "SpriteRenderer", "sprite": ")" +
                       sprite + R"("}]})";
        return R"({"objects": [)" + objects + "]}";
    };
    writeAsset("scenes/one.json", sceneOf({"sprites/a.png", "shape:star", "sprites/critters.sheet.json#slime0",
                                           "sprites/critters.sheet.json#flag", "sprites/both.png", "sprites/held.png"}));
    writeAsset("scenes/two.json", sceneOf({"sprites/both.png"}));
    auto b = std::make_unique<RecordingBackend>();
    RecordingBackend& backend = *b;
    engine->module<RenderSystem>().setBackend(std::move(b));
    // Counts how often the backend was asked for a picture. `images` keeps its entries when a
    // texture is let go, so a picture made twice counts 2, while liveTextures() tells what exists
    // now.
    auto loads = [&](const std::string& file) {
        return std::count_if(backend.images.begin(), backend.images.end(),
                             [&](const std::string& p) { return p.ends_with(file); });
    };

    engine->loadSceneNow("one");
    frames(1);
    EXPECT_EQ(backend.liveTextures(), 5) << "a, star, the sheet, both, held";
    // Taken while the scene is still loaded and kept to the end of the test: this copy is all that
    // keeps the picture's texture once scene two, which does not draw it, has replaced scene one.
    const Sprite held = Sprite::named("sprites/held.png");  // a script's field, say
    engine->loadSceneNow("two");
    frames(1);
    EXPECT_EQ(backend.liveTextures(), 2) << "both (drawn by the two scenes) and held";

    engine->loadSceneNow("one");
    frames(1);
    // The two textures that stayed, plus a, the star and the sheet made anew.
    EXPECT_EQ(backend.liveTextures(), 5);
    EXPECT_EQ(loads("sprites/a.png"), 2) << "made again";
    EXPECT_EQ(loads("sprites/critters.png"), 2) << "the sheet made again";
    EXPECT_EQ(loads("sprites/both.png"), 1);
    EXPECT_EQ(loads("sprites/held.png"), 1);
    // All six sprites draw, though slime0 and flag share a texture.
    EXPECT_EQ(backend.quads.size(), 6u);
}

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
// `sprite` is written without JSON quotes, and `expected` need only be a part of the message.
struct BadSheet {
    const char* name;
    const char* sheetFile;  // written as sprites/bad.sheet.json when not null
    const char* sprite;
    const char* expected;
};

class BadSheets : public Sheets, public ::testing::WithParamInterface<BadSheet> {};

TEST_P(BadSheets, FailTheLoadNamingTheSceneTheSheetAndThePlace) {
    if (GetParam().sheetFile) writeAsset("sprites/bad.sheet.json", GetParam().sheetFile);
    writeAsset("scenes/bad.json", sceneWithSprite(std::string("\"") + GetParam().sprite + "\""));
    try {
        engine->loadSceneNow("bad");
        // FAIL returns from the test instead of throwing, so the handler below sees only the
        // engine's error. An exception of another type also fails the test.
        FAIL() << "the scene loaded";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("assets/scenes/bad.json: /objects/0/components/0/sprite: "));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().expected));
    }
    // A load that fails must leave no half-built objects behind.
    EXPECT_TRUE(engine->roots().empty());
}

// The bad sheets reuse the 54 x 40 picture, here without margin or spacing: 54 / 16 gives 3
// columns and 40 / 16 gives 2 rows, so 6 cells fit, a count of 9 is too many and 6 is the first
// number a name may not have. The rectangle "big" fails on its width, as 40 + 20 = 60 passes 54.
// In critters.sheet.json, "#6" is the first number past the five grid cells and the flag.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSheets,
    ::testing::Values(
        BadSheet{"UnknownCellName", nullptr, "sprites/critters.sheet.json#slime9",
                 "assets/sprites/critters.sheet.json has no cell \"slime9\" (cells 0..5; named: flag, slime0, slime1)"},
        BadSheet{"CellNumberPastTheEnd", nullptr, "sprites/critters.sheet.json#6", "has no cell \"6\""},
        BadSheet{"MissingSheetFile", nullptr, "sprites/none.sheet.json#0", "no sprite sheet assets/sprites/none.sheet.json"},
        BadSheet{"SheetOutsideAssets", nullptr, "../x.sheet.json#0", "refused sprite sheet name"},
        BadSheet{"MalformedSheet", "{\"image\": ", "sprites/bad.sheet.json#0", "assets/sprites/bad.sheet.json: line 1"},
        BadSheet{"BadCellSize", R"({"image": "critters.png", "grid": {"cellSize": [16]}})", "sprites/bad.sheet.json#0",
                 "assets/sprites/bad.sheet.json: /grid/cellSize: expected [width, height]"},
        BadSheet{"NegativeSpacing", R"({"image": "critters.png", "grid": {"cellSize": [16, 16], "spacing": -1}})",
                 "sprites/bad.sheet.json#0", "/grid/spacing: expected a whole number of at least 0"},
        BadSheet{"MoreCellsThanThePictureHolds", R"({"image": "critters.png", "grid": {"cellSize": [16, 16], "count": 9}})",
                 "sprites/bad.sheet.json#0", "/grid: assets/sprites/critters.png holds 6 cells of the grid, not 9"},
        BadSheet{"GridLargerThanThePicture", R"({"image": "critters.png", "grid": {"cellSize": [64, 64]}})",
                 "sprites/bad.sheet.json#0", "is too small for the grid"},
        BadSheet{"RectangleLeavesThePicture", R"({"image": "critters.png", "rects": {"big": [40, 30, 20, 4]}})",
                 "sprites/bad.sheet.json#big", "/rects/big: the rectangle is empty or leaves the 54 x 40 picture"},
        BadSheet{"MissingPicture", R"({"image": "gone.png", "rects": {"a": [0, 0, 1, 1]}})", "sprites/bad.sheet.json#a",
                 "/image: no image file assets/sprites/gone.png"},
        BadSheet{"NameOfAMissingCell", R"({"image": "critters.png", "grid": {"cellSize": [16, 16]}, "names": {"x": 6}})",
                 "sprites/bad.sheet.json#x", "/names/x: expected a cell number below 6"},
        BadSheet{"UnknownKey", R"({"image": "critters.png", "grid": {"cellSize": [16, 16]}, "cells": 3})",
                 "sprites/bad.sheet.json#0", "/cells: unknown key"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tumblet::test
