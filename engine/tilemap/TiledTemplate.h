#pragma once
// Object templates of the map editor Tiled: a file holding one object (its class, size, custom
// properties) that objects of many maps copy. An object of a map that names a template file
// ("template": "slime.tx") takes every attribute and property of the template's object it does not
// set itself; its own class properties override the template's member by member.
//
// Both of the editor's forms are read: XML (.tx, what the editor saves by default) and JSON (.tj).
// The result is the object in the JSON map format, so the map reader treats it as any other object.

#include <nlohmann/json.hpp>

#include <string>

namespace tumblet {

struct TiledTemplate {
    std::string file;       ///< "assets/maps/slime.tx"
    nlohmann::json object;  ///< the template's object in the JSON map format
};

/// Reads the template `name` (a name inside assets/); throws LoadError naming the file and place.
TiledTemplate readTiledTemplate(const std::string& name);

/// `instance` (an object of a map naming the template) over the template's object: attributes the
/// instance sets win, properties merge by name, and class properties merge by member. Properties
/// that come from the template carry "@from": the template's file and place, for messages.
nlohmann::json applyTiledTemplate(const TiledTemplate& t, const nlohmann::json& instance);

}  // namespace tumblet
