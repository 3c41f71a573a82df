#pragma once
// How the engine turns a scene name or a template into objects. The engine knows scenes only by
// name: reading the files and setting the fields is the work of the assets layer (SceneLoader),
// which installs its builder here from a static initialiser. So the frame loop needs no header of a
// layer above it, and a program that links no assets layer gets a clear error instead of a link
// failure.

#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tumblet {

class Engine;
class GameObject;
class Template;
class Transform;

/// A scene read and built, its objects spawning: no hook of theirs has run yet.
struct BuiltScene {
    std::vector<GameObject*> roots;
    /// The scene file's "settings" object (reference resolution, physics, ...).
    nlohmann::json settings = nlohmann::json::object();
    Vec2 referenceResolution{1080, 1920};
};

class SceneBuilder {
public:
    virtual ~SceneBuilder() = default;
    /// Reads the scene `name` and builds its objects (Engine::createSpawning); throws LoadError,
    /// leaving nothing built, when the file is missing or wrong.
    virtual BuiltScene buildScene(Engine& engine, const std::string& name) = 0;
    /// Builds one copy of a template under `parent` (nullptr: a root), spawning; throws LoadError or
    /// NullReferenceError (an empty template).
    virtual GameObject& buildTemplate(Engine& engine, const Template& source, Transform* parent) = 0;

    /// The builder in use; throws LoadError when none is installed.
    static SceneBuilder& installed();
    /// Makes `builder` the one in use (not owned) and returns the one before. The assets layer
    /// installs its own while static objects are constructed.
    static SceneBuilder* install(SceneBuilder* builder);

private:
    static inline SceneBuilder* s_installed = nullptr;
};

}  // namespace tumblet
