// Sprite values in scene files: shapes and PNG files, and the errors a level author sees.

#include "RecordingBackend.h"
#include "tests/support/EngineTest.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace tumblet::test {
namespace {

// Loads small scenes through the engine and checks what their sprite values turn into: an asset
// shared by all users of a name, a texture made when first drawn, or a load error naming file and
// place. The fixture writes one file that starts like a PNG and one that does not. A test that
// counts pictures installs a recording backend before it loads its scene; the others run without
// one. The shape test needs no engine and reads the rasterised pixels itself.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

class SpriteFiles : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The signature is enough for a scene to load, since the picture itself is not decoded
        // then; the 8 leaves out the literal's closing zero.
        writeAsset("sprites/ok.png", std::string(kPngSignature, 8) + "rest of a picture");
        writeAsset("sprites/fake.png", "not a picture");
    }
    // `value` goes in as raw JSON: a name brings its own quotes, and 42 stays a number.
    std::string sceneWithSprite(const std::string& value) {
        return R"({"objects": [{"name": "S", "components": [{"type": "SpriteRenderer", "sprite": )" + value + "}]}]}";
    }
};

struct BadSprite {
    const char* name;
    const char* value;
    const char* expected;
};

class BadSprites : public SpriteFiles, public ::testing::WithParamInterface<BadSprite> {};

TEST_P(BadSprites, FailTheLoadNamingFileAndPlace) {
    writeAsset("scenes/bad.json", sceneWithSprite(GetParam().value));
    try {
        engine->loadSceneNow("bad");
        FAIL() << "the scene loaded";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("assets/scenes/bad.json: /objects/0/components/0/sprite: "));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().expected));
    }
    // The error must leave the engine without any object of the failed scene.
    EXPECT_TRUE(engine->roots().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, BadSprites,
                         ::testing::Values(BadSprite{"UnknownShape", R"("shape:blob")", "unknown shape \"shape:blob\""},
                                           BadSprite{"MissingFile", R"("sprites/none.png")",
                                                     "no sprite file assets/sprites/none.png"},
                                           BadSprite{"NotAPng", R"("sprites/fake.png")", "is not a PNG"},
                                           BadSprite{"OutsideAssets", R"("../secret.png")", "refused sprite name"},
                                           BadSprite{"NotText", "42", "a sprite name"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteFiles, GoodSpritesLoadHeadlessWithoutTexturesAndDumpByName) {
    writeAsset("scenes/good.json", R"({"objects": [
        {"name": "P", "components": [{"type": "SpriteRenderer", "sprite": "sprites/ok.png", "color": [1, 0, 0]}]},
        {"name": "Q", "components": [{"type": "SpriteRenderer", "sprite": "shape:star", "sortingOrder": 3}]},
        {"name": "R", "components": [{"type": "SpriteRenderer", "sprite": null}]}]})");
    engine->loadSceneNow("good");
    frames(1);
    auto* p = engine->find("P")->getComponent<SpriteRenderer>();
    EXPECT_EQ(p->sprite.name(), "sprites/ok.png");
    // No backend was set, so a sprite that loaded well still has no texture, even after a frame.
    EXPECT_EQ(p->sprite.asset()->texture(engine->module<RenderSystem>().backend()), nullptr);
    // A null in the file is allowed and gives an empty sprite, not an error.
    EXPECT_FALSE(engine->find("R")->getComponent<SpriteRenderer>()->sprite);
    EXPECT_EQ(Sprite::named("shape:star"), engine->find("Q")->getComponent<SpriteRenderer>()->sprite) << "one asset per name";
}

TEST_F(SpriteFiles, ImagesLoadOnceOnFirstDrawThroughTheBackend) {
    writeAsset("scenes/img.json", R"({"objects": [
        {"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "sprites/ok.png"}]},
        {"name": "B", "components": [{"type": "SpriteRenderer", "sprite": "sprites/ok.png"}]}]})");
    auto b = std::make_unique<RecordingBackend>();
    RecordingBackend& backend = *b;
    engine->module<RenderSystem>().setBackend(std::move(b));
    engine->loadSceneNow("img");
    // Three frames of two sprites with one name must still ask the backend for one picture.
    frames(3);
    ASSERT_EQ(backend.images.size(), 1u);
    EXPECT_THAT(backend.images[0], HasSubstr("sprites/ok.png"));
    EXPECT_EQ(backend.quads.size(), 2u);
}

TEST(ShapeRaster, EveryShapeIsWhiteWithSomeCoverageAndClearCornersWhereItShould) {
    for (const std::string& shape : Sprite::shapeNames()) {
        // The caller owns the surface and frees it at the end of each round.
        SDL_Surface* s = Sprite::rasterShape(shape, 64);
        ASSERT_NE(s, nullptr) << shape;
        int opaque = 0;
        Uint8 cornerAlpha = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                Uint8 r, g, b, a;
                // The pitch is in bytes and a pixel takes four, hence the division.
                SDL_GetRGBA(static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b, &a);
                // The AND is 255 only if all three channels are. Fully transparent pixels are
                // checked too: they must be white as well, or filtering and tinting would show
                // dark edges.
                EXPECT_EQ(r & g & b, 255) << shape;
                if (a > 200) ++opaque;
                if (x == 0 && y == 0) cornerAlpha = a;
            }
        // At least an eighth must be nearly opaque: more than 512 pixels of a 64 x 64 surface.
        EXPECT_GT(opaque, s->w * s->h / 8) << shape;
        if (shape == "box") EXPECT_EQ(cornerAlpha, 255);
        else EXPECT_LT(cornerAlpha, 40) << shape << ": the corner of the square lies outside the shape";
        SDL_FreeSurface(s);
    }
    // Called directly, an unknown shape gives null; in a scene file it fails the load.
    EXPECT_EQ(Sprite::rasterShape("blob", 16), nullptr);
}

}  // namespace
}  // namespace tumblet::test
