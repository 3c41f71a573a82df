// Tile maps: loading a 400 x 60 level (two tile layers, a solid layer and 200 objects copied from a
// template), and one frame's drawing of what a 1920 x 1080 screen shows of it against plain SDL
// drawing the same tiles from the same texture on the same renderer.
//
// BM_LoadTileMap reads the map afresh each time (the map cache is cleared): parsing, checking,
// merging the solid tiles, building the copies and their checks, and the physics module's first
// batch of static shapes (one ray cast). Target: under 20 ms.
// BM_DrawTileMap is the engine's whole frame with the map in view; BM_RawSdlTiles is its floor.
// Target: at most 1.5 times. Runs on SDL's dummy video driver unless SDL_VIDEODRIVER says otherwise.

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlDrawBackend.h"
#include "engine/render/Sprite.h"
#include "engine/tilemap/TileLayer.h"
#include "engine/tilemap/TileMapAsset.h"

#include <SDL.h>
#include <SDL_image.h>
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tumblet;
using json = nlohmann::json;

constexpr int kMapW = 400, kMapH = 60, kObjects = 200;
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr float kOrthographicSize = 8.4375f;  // 64 pixels a tile at 1080 pixels high

/// A temporary assets folder with the level, its tileset (the demo's picture) and a template.
struct BenchAssets {
    std::filesystem::path root;
    std::filesystem::path savedRoot;
    BenchAssets() {
        savedRoot = Assets::root();
        root = std::filesystem::temp_directory_path() / ("tumblet-bench-tilemap-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "maps");
        std::filesystem::create_directories(root / "scenes");
        std::filesystem::create_directories(root / "templates" / "bench");
        std::filesystem::copy_file(savedRoot / "maps" / "tiles.png", root / "maps" / "tiles.png",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(savedRoot / "maps" / "tiles.tsj", root / "maps" / "tiles.tsj",
                                   std::filesystem::copy_options::overwrite_existing);
        write("templates/bench/Coin.json", R"({"name": "Coin", "components": [
            {"type": "SpriteRenderer", "sprite": "shape:circle", "size": [0.6, 0.6]},
            {"type": "BoxCollider2D", "isTrigger": true, "size": [0.6, 0.6]}]})");
        write("maps/level.tmj", levelMap().dump());
        write("scenes/level.json", R"({"settings": {"referenceResolution": [1920, 1080]}, "objects": [
            {"name": "Camera", "tag": "MainCamera", "position": [100, 10, -10],
             "components": [{"type": "Camera", "orthographicSize": 8.4375}]},
            {"name": "Level", "components": [{"type": "TileMap", "map": "maps/level.tmj"}]}]})");
        write("scenes/empty.json", R"({"objects": []})");
        Assets::setRoot(root);
    }
    ~BenchAssets() {
        Assets::setRoot(savedRoot);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(root / name) << text; }

    /// Tile numbers of the demo's tileset: hills far back, dirt and grass ground with platforms,
    /// flowers and bushes in front.
    static json levelMap() {
        std::vector<int> back(kMapW * kMapH, 0), ground(kMapW * kMapH, 0), front(kMapW * kMapH, 0);
        auto at = [](int c, int r) { return r * kMapW + c; };
        for (int r = 0; r < kMapH; ++r)
            for (int c = 0; c < kMapW; ++c) back[at(c, r)] = (r % 6 == 5) ? 16 : ((c + r) % 9 == 0 ? 14 : 0);
        for (int c = 0; c < kMapW; ++c) {
            const int top = kMapH - 4 - static_cast<int>(3 + 3 * std::sin(c * 0.07));
            for (int r = top; r < kMapH; ++r) ground[at(c, r)] = r == top ? 2 : 6;
            if (c % 12 < 5) ground[at(c, top - 5)] = 4;  // platforms
            if (c % 7 == 3) front[at(c, top - 1)] = c % 2 ? 11 : 12;
        }
        json objects = json::array();
        for (int i = 0; i < kObjects; ++i) {
            json o = {{"id", i + 1}, {"name", "Coin"}, {"type", "bench/Coin"}, {"x", (i * 2 + 1) * 32}, {"y", 20 * 32},
                      {"width", 32}, {"height", 32},   {"rotation", 0},        {"visible", true}};
            if (i % 2) o["properties"] = json::array({{{"name", "sortingOrder"}, {"type", "int"}, {"value", 3}}});
            objects.push_back(o);
        }
        auto layer = [](int id, const char* name, const std::vector<int>& data) {
            return json{{"type", "tilelayer"}, {"id", id},    {"name", name}, {"width", kMapW},
                        {"height", kMapH},     {"x", 0},      {"y", 0},       {"opacity", 1},
                        {"visible", true},     {"data", data}};
        };
        json solid = layer(2, "Ground", ground);
        solid["properties"] = json::array({{{"name", "solid"}, {"type", "bool"}, {"value", true}}});
        return {{"type", "map"},
                {"orientation", "orthogonal"},
                {"renderorder", "right-down"},
                {"infinite", false},
                {"width", kMapW},
                {"height", kMapH},
                {"tilewidth", 32},
                {"tileheight", 32},
                {"tilesets", json::array({{{"firstgid", 1}, {"source", "tiles.tsj"}}})},
                {"layers", json::array({layer(1, "Back", back),
                                        solid,
                                        layer(3, "Front", front),
                                        {{"type", "objectgroup"}, {"id", 4}, {"name", "Coins"}, {"objects", objects}}})}};
    }
};

BenchAssets& benchAssets() {
    static BenchAssets a;
    return a;
}

void BM_LoadTileMap(benchmark::State& state) {
    benchAssets();
    Log::setSilenced(true);
    {
        Engine engine;
        std::size_t objects = 0;
        for (auto _ : state) {
            TileMapAsset::clearCache();
            engine.loadSceneNow("level");
            benchmark::DoNotOptimize(Physics2D::raycast({1, 100}, {0, -1}));
            state.PauseTiming();
            objects = engine.findObjectsOfType<Transform>().size();
            engine.loadSceneNow("empty");
            state.ResumeTiming();
        }
        state.counters["objects"] = static_cast<double>(objects);
    }
    Log::setSilenced(false);
}
BENCHMARK(BM_LoadTileMap)->Unit(benchmark::kMillisecond);

/// The engine with the level loaded and drawing through SDL, for both benchmarks below.
struct DrawScene {
    std::unique_ptr<Engine> engine;
    DrawScene() {
        benchAssets();
        Log::setSilenced(true);
        engine = std::make_unique<Engine>();
        engine->setHeadless(false);
        engine->setScreenSize({kScreenW, kScreenH});
        engine->module<RenderSystem>().setBackend(
            std::make_unique<SdlDrawBackend>(bench::dummyWindow(kScreenW, kScreenH).renderer));
        engine->loadSceneNow("level");
        engine->setScreenSize({kScreenW, kScreenH});
        engine->frame(1.0 / 60);  // loads the tileset's texture
    }
    ~DrawScene() { Log::setSilenced(false); }
};

DrawScene& drawScene() {
    static DrawScene s;
    return s;
}

void BM_DrawTileMap(benchmark::State& state) {
    DrawScene& scene = drawScene();
    SDL_Renderer* r = bench::dummyWindow(kScreenW, kScreenH).renderer;
    std::size_t tiles = 0;
    for (auto _ : state) {
        scene.engine->frame(1.0 / 60);
        SDL_RenderFlush(r);
        SDL_RenderPresent(r);
    }
    for (TileLayer* l : scene.engine->findObjectsOfType<TileLayer>()) tiles += l->lastDrawnTiles();
    state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_DrawTileMap)->Unit(benchmark::kMicrosecond);

/// The same tiles drawn by hand: the rectangles the layers drew, worked out once, copied from a
/// texture of the same picture. The coins (sprites) are drawn as well, as plain copies.
void BM_RawSdlTiles(benchmark::State& state) {
    DrawScene& scene = drawScene();
    SDL_Renderer* r = bench::dummyWindow(kScreenW, kScreenH).renderer;
    SDL_Texture* texture = IMG_LoadTexture(r, (benchAssets().root / "maps" / "tiles.png").string().c_str());
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const WorldView view = scene.engine->module<RenderSystem>().worldView();
    std::vector<SDL_Rect> src;
    std::vector<SDL_FRect> dst;
    for (TileLayer* l : scene.engine->findObjectsOfType<TileLayer>()) {
        const auto& layer = *l->layer();
        const TileMapAsset& map = *l->map();
        const Vec2 origin = view.toScreen(l->transform().position());
        const float tw = map.tileSize().x * view.pixelsPerUnit, th = map.tileSize().y * view.pixelsPerUnit;
        for (int row = 0; row < layer.height; ++row)
            for (int c = 0; c < layer.width; ++c) {
                const std::uint32_t v = layer.tiles[static_cast<std::size_t>(row) * layer.width + c];
                if (!v) continue;
                const int b = layer.height - 1 - row;
                const float x0 = std::round(origin.x + c * tw), x1 = std::round(origin.x + (c + 1) * tw);
                const float y0 = std::round(origin.y + b * th), y1 = std::round(origin.y + (b + 1) * th);
                if (x1 <= 0 || x0 >= kScreenW || y1 <= 0 || y0 >= kScreenH) continue;
                const PixelRect& s = map.cells()[(v & ~TileMapAsset::kFlagBits) - 1].source;
                src.push_back({s.x, s.y, s.w, s.h});
                dst.push_back({x0, kScreenH - y1, x1 - x0, y1 - y0});
            }
    }
    SDL_Surface* dot = Sprite::rasterShape("circle", 128);
    SDL_Texture* coin = SDL_CreateTextureFromSurface(r, dot);
    SDL_FreeSurface(dot);
    SDL_SetTextureBlendMode(coin, SDL_BLENDMODE_BLEND);
    std::vector<SDL_FRect> coins;
    for (Transform* t : scene.engine->findObjectsOfType<Transform>()) {
        if (t->gameObject().name() != "Coin") continue;
        const Vec2 p = view.toScreen(t->position());
        const float size = 0.6f * view.pixelsPerUnit;
        if (p.x + size < 0 || p.x - size > kScreenW || p.y + size < 0 || p.y - size > kScreenH) continue;
        coins.push_back({p.x - size / 2, kScreenH - p.y - size / 2, size, size});
    }
    const Color bg = Camera::main()->backgroundColor;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, static_cast<Uint8>(bg.r * 255), static_cast<Uint8>(bg.g * 255), static_cast<Uint8>(bg.b * 255),
                               255);
        SDL_RenderClear(r);
        for (std::size_t i = 0; i < src.size(); ++i) SDL_RenderCopyF(r, texture, &src[i], &dst[i]);
        for (const SDL_FRect& c : coins) SDL_RenderCopyF(r, coin, nullptr, &c);
        SDL_RenderFlush(r);
        SDL_RenderPresent(r);
    }
    state.counters["tiles"] = static_cast<double>(src.size());
    SDL_DestroyTexture(coin);
    SDL_DestroyTexture(texture);
}
BENCHMARK(BM_RawSdlTiles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
