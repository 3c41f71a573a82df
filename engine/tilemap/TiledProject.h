#pragma once
// A project of the map editor Tiled (1.8's .tiled-project file) that knows the game's classes, so
// that a level author picks a template and edits its fields with their types instead of typing
// names that only --check-scene would catch:
// - custom types: for every template in assets/templates/, a class named after it
//   ("animdemo/Slime") whose members are the fields a map may set on a copy ("speed",
//   "SpriteRenderer.color", "Body/flipX", as the map reader names them), typed from the reflection
//   tables, with the template's own values as defaults; every enumeration with names as an enum;
// - object types (the editor's Type list) of the same names and members, so that an object whose
//   Type is set shows its fields at once;
// - commands "Play this level" and "Check this level", which run the game on the open map.
// A map saved with these writes only what the author changed (a class property's members, or the
// object's own properties), which the map reader takes as it takes plain properties.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace tumblet {

class Engine;

class TiledProject {
public:
    struct Output {
        nlohmann::ordered_json project;      ///< the .tiled-project document
        nlohmann::ordered_json objectTypes;  ///< the object types file it names
        std::vector<std::string> problems;   ///< templates left out (one line each: file and fault)
    };

    /// The project for the assets folder in use. `executable` is the game the commands run;
    /// `projectDir` is where the files will be written (paths in them are relative to it).
    static Output make(Engine& engine, const std::filesystem::path& projectDir, const std::string& executable);

    /// Writes `<dir>/tumblet.tiled-project` and `<dir>/tumblet-objecttypes.json`; the problems
    /// found. Throws LoadError when the files cannot be written.
    static std::vector<std::string> write(Engine& engine, const std::filesystem::path& dir, const std::string& executable);

    /// The members of the class of one template: {"name", "type", "value"[, "propertytype"]}.
    /// Throws LoadError when the template does not load.
    static nlohmann::ordered_json members(Engine& engine, const std::string& templateName);
};

}  // namespace tumblet
