// Level authors' options: --export-tiled-project DIR (the map editor's project of the game's
// classes) and --map / --check-map FILE (the scene that shows a map, which is what the project's
// commands "Play this level" and "Check this level" run on the map open in the editor).

#include "app/tumblet/Options.h"

#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/tilemap/TiledProject.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace tumblet::app {
namespace {

namespace fs = std::filesystem;

/// Whether a scene file's objects (or their children) hold a TileMap showing `map`.
bool showsMap(const nlohmann::json& objects, const std::string& map, int depth = 0) {
    if (!objects.is_array() || depth > 64) return false;
    for (const auto& o : objects) {
        if (!o.is_object()) continue;
        if (o.contains("components") && o["components"].is_array())
            for (const auto& c : o["components"])
                if (c.is_object() && c.value("type", "") == "TileMap" && c.contains("map") && c["map"] == map) return true;
        if (o.contains("children") && showsMap(o["children"], map, depth + 1)) return true;
    }
    return false;
}

}  // namespace

int runExportTiledProject(const Options& o, const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0);
    Engine engine;
    engine.setHeadless(true);
    try {
        const auto problems = TiledProject::write(engine, o.exportTiledProject, exe.string());
        for (const auto& p : problems) std::fprintf(stderr, "tumblet: %s\n", p.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumblet: %s\n", e.what());
        return 2;
    }
    std::printf("wrote %s (open it in Tiled with File > Open File or Project)\n",
                (fs::path(o.exportTiledProject) / "tumblet.tiled-project").string().c_str());
    return 0;
}

std::string resolveMapOption(Options& o) {
    const std::string& file = !o.checkMap.empty() ? o.checkMap : o.mapFile;
    if (file.empty()) return {};
    std::error_code ec;
    const fs::path path = fs::weakly_canonical(fs::absolute(file), ec);
    const fs::path root = fs::weakly_canonical(fs::absolute(Assets::root()), ec);
    const fs::path inside = path.lexically_relative(root);
    const std::string name = inside.generic_string();
    if (ec || inside.empty() || !Assets::isSafeName(name))
        return file + ": the map is not inside the assets folder " + root.string() + " (give --assets)";
    if (!Assets::exists(name)) return file + ": no such map";
    std::vector<std::string> scenes;
    for (auto it = fs::directory_iterator(root / "scenes", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".json") scenes.push_back(it->path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    for (const std::string& scene : scenes) {
        nlohmann::json doc;
        try {
            doc = SceneLoader::parseJson(Assets::readText("scenes/" + scene + ".json"), "assets/scenes/" + scene + ".json");
        } catch (const std::exception&) {
            continue;  // a broken scene is found by its own check
        }
        if (!doc.is_object() || !showsMap(doc.value("objects", nlohmann::json::array()), name)) continue;
        if (!o.checkMap.empty()) o.checkScene = scene;
        else {
            o.scene = scene;
            o.sceneGiven = true;
        }
        return {};
    }
    return file + ": no scene in " + (root / "scenes").string() + " shows the map \"" + name +
           "\" (a scene names it in a TileMap's \"map\")";
}

}  // namespace tumblet::app
