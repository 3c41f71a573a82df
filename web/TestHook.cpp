// The page's hooks into the running game (web build only). The page calls them through ccall:
//   tumblet_web_scene()        {"scene", "reference": [w, h], "screen": [w, h], "frame"} of the running
//                              scene (frames begun so far);
//                              the page shapes the canvas after the reference (portrait/landscape)
//   tumblet_web_dump()         the scene state as the headless --dump writes it (the browser test
//                              reads labels and positions from it)
//   tumblet_web_screen_of(x, y, z)  the screen pixel (origin lower left) of a world position through
//                              the main camera, as [x, y]
//   tumblet_web_read_data(name)     a file of the persistent data folder, or "" when there is none
// Each returns text that stays valid until the next call of the same hook. Outside a running engine
// they return "null".

#include "engine/assets/DataFiles.h"
#include "engine/assets/Dump.h"
#include "engine/core/Engine.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <string>

using tumblet::Engine;

namespace {

const char* keep(std::string& slot, std::string text) {
    slot = std::move(text);
    return slot.c_str();
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tumblet_web_scene() {
    static std::string out;
    Engine* engine = Engine::currentOrNull();
    if (!engine) return keep(out, "null");
    nlohmann::json j;
    j["scene"] = engine->activeSceneName();
    const nlohmann::json& settings = engine->sceneSettings();
    nlohmann::json reference = {1080, 1920};
    if (settings.is_object() && settings.contains("referenceResolution") && settings["referenceResolution"].is_array() &&
        settings["referenceResolution"].size() == 2)
        reference = settings["referenceResolution"];
    j["reference"] = reference;
    j["screen"] = {engine->screenSize().x, engine->screenSize().y};
    j["frame"] = engine->time().frameCount;
    return keep(out, j.dump());
}

EMSCRIPTEN_KEEPALIVE const char* tumblet_web_dump() {
    static std::string out;
    Engine* engine = Engine::currentOrNull();
    if (!engine) return keep(out, "null");
    try {
        return keep(out, tumblet::SceneDump::dump(*engine).dump());
    } catch (const std::exception& e) {
        return keep(out, nlohmann::json{{"error", e.what()}}.dump());
    }
}

EMSCRIPTEN_KEEPALIVE const char* tumblet_web_screen_of(float x, float y, float z) {
    static std::string out;
    Engine* engine = Engine::currentOrNull();
    if (!engine || !engine->worldToScreen) return keep(out, "null");
    const tumblet::Vec2 p = engine->worldToScreen({x, y, z});
    return keep(out, nlohmann::json{p.x, p.y}.dump());
}

EMSCRIPTEN_KEEPALIVE const char* tumblet_web_read_data(const char* name) {
    static std::string out;
    if (!name) return keep(out, "");
    return keep(out, tumblet::DataFiles::read(name).value_or(""));
}

} // extern "C"
