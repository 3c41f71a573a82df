#pragma once
// Builds scene objects from scene and template files, in two phases: first every object and
// component of the file is created (no hooks yet), then every field is set and every reference
// resolved by path. Any error drops what was built, without running a hook, and throws one
// LoadError that names the file and the place:
//   assets/scenes/start.json: /objects/4/components/0/speed: expected a number, found "fast"
// The engine then runs the creation hooks in file order (Engine::finishSpawn).
//
// Scene file:    {"settings": {"referenceResolution": [1080, 1920], ...}, "objects": [Object...]}
// Template file: one Object.
// Object:        {"name", "tag", "layer", "active", "position", "rotation", "scale",
//                 "components": [{"type": "Class", "enabled": true, "<field>": value...}],
//                 "children": [Object...]}
//             or {"template": "Box", and optionally "name", "tag", "layer", "active", "position",
//                 "rotation", "scale", "children"} for a copy of a template.
// Keys starting with "_" are comments. Paths name objects from a root of the same file:
// "Canvas/Score", and "Field/Box[3]" for the fourth of several siblings named "Box".

#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tumblet {

class Engine;
class GameObject;
class Transform;
class TemplateAsset;

struct SceneFile {
    std::string name;
    std::string file;  // "assets/scenes/150.json"
    nlohmann::json objects = nlohmann::json::array();
    nlohmann::json settings = nlohmann::json::object();
    Vec2 referenceResolution{1080, 1920};
};

class SceneLoader {
public:
    /// Reads and checks the shape of "scenes/<name>.json"; throws LoadError.
    static SceneFile readScene(const std::string& name);
    /// Builds the file's objects (spawning, no hooks yet) and returns its roots; throws LoadError.
    static std::vector<GameObject*> buildScene(Engine& engine, const SceneFile& file);
    /// Builds one copy of a template (spawning) under `parent`; throws LoadError.
    static GameObject& buildTemplate(Engine& engine, const TemplateAsset& asset, Transform* parent);
    /// Parses JSON text; throws LoadError naming `file`, the line and the column.
    static nlohmann::json parseJson(const std::string& text, const std::string& file);
};

}  // namespace tumblet
