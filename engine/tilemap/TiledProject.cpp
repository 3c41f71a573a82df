/*
 * Describes the game's templates to the Tiled editor as classes with typed, pre-filled members,
 * and saves them as a project file and an object types file. For each template found, membersOf()
 * builds a temporary copy in the engine, MemberWalk pairs the template's JSON with the live
 * objects, and the copy is discarded. A field's value goes through its own writer to JSON and then
 * through member(), which picks Tiled's type for it. The walks collect enumerations in one shared
 * map, so make() gathers the classes before it lists the enums.
 */
#include "engine/tilemap/TiledProject.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Dump.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace tumblet {

using ojson = nlohmann::ordered_json;
using json = nlohmann::json;

namespace {

struct NameContext : DumpContext {
    std::string pathOf(const GameObject& object) override { return SceneDump::pathOf(object); }
};

/// "#AARRGGBB", the editor's colour text, for a dump's [r, g, b, a].
std::string tiledColor(const json& c) {
    if (!c.is_array() || c.size() != 4) return "";
    auto b = [&](std::size_t i) {
        const double v = c[i].is_number() ? c[i].get<double>() : 0.0;
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    // Tiled puts alpha first, so the last channel is printed before the others: [1, 0.5, 0, 1]
    // rounds to 255, 128, 0, 255 and gives "#ffff8000".
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", b(3), b(0), b(1), b(2));
    return buf;
}

/// The asset name as a path written in a map of assets/maps/ (what the editor's file picker gives).
std::string pathFromMaps(const std::string& name) {
    if (name.empty() || name.find(':') != std::string::npos) return name;  // "shape:circle" is no file
    // This works on the text alone, so the file need not exist: "textures/a.png" becomes
    // "../textures/a.png" and "maps/tiles.png" becomes "tiles.png".
    return std::filesystem::path(name).lexically_relative("maps").generic_string();
}

/// The member for a field with its value as a dump writes it.
ojson member(const std::string& name, const FieldInfo& f, const json& value) {
    ojson m;
    m["name"] = name;
    const std::string& t = f.editorType;
    if (t == "bool") {
        m["type"] = "bool";
        m["value"] = value.is_boolean() ? value.get<bool>() : false;
    } else if (t == "int") {
        m["type"] = "int";
        m["value"] = value.is_number() ? value.get<long long>() : 0;
    } else if (t == "float") {
        m["type"] = "float";
        m["value"] = value.is_number() ? value.get<double>() : 0.0;
    } else if (t == "string") {
        m["type"] = "string";
        m["value"] = value.is_string() ? value.get<std::string>() : "";
    } else if (t == "color") {
        m["type"] = "color";
        m["value"] = tiledColor(value);
    } else if (t == "file") {
        m["type"] = "file";
        m["value"] = pathFromMaps(value.is_string() ? value.get<std::string>() : "");
    } else if (t == "object") {
        m["type"] = "object";
        m["value"] = 0;  // references inside a template stay the template's unless the map sets one
    } else if (t == "enum") {
        m["type"] = "string";
        m["propertytype"] = f.enumType;
        // The first name is the fallback when the dump's number matches no listed value. With Idle
        // = 0 and Run = 1, a value of 1 replaces "Idle" with "Run".
        std::string text = f.enumValues.empty() ? std::string() : f.enumValues.front().first;
        if (value.is_number_integer())
            for (const auto& [n, v] : f.enumValues)
                if (v == value.get<long long>()) text = n;
        m["value"] = text;
    } else {  // vectors, lists: JSON text in a string
        m["type"] = "string";
        m["value"] = value.is_null() ? std::string() : value.dump();
    }
    return m;
}

/// Walks a template's file and the copy built from it side by side, naming each settable field
/// the way the map reader finds it.
struct MemberWalk {
    ojson out = ojson::array();
    std::map<std::string, std::vector<std::pair<std::string, long long>>>* enums = nullptr;
    NameContext names;

    // n and g must describe the same object: n gives the order and the class names, g the values.
    // The prefix is empty for the root and "Body/" for its child Body, and gains one name per
    // level.
    void node(const json& n, GameObject& g, const std::string& prefix) {
        static const json none = json::array();
        const json& comps = n.contains("components") && n["components"].is_array() ? n["components"] : none;
        // Counts the components of each class met so far in the file, so that the second entry of
        // a class pairs with the second live component of that class.
        std::map<std::string, int> seen;
        for (std::size_t k = 0; k < comps.size(); ++k) {
            if (!comps[k].is_object() || !comps[k].contains("type") || !comps[k]["type"].is_string()) continue;
            const std::string type = comps[k]["type"].get<std::string>();
            const TypeInfo* info = TypeRegistry::find(type);
            if (!info) continue;
            Component* c = nth(g, *info, seen[type]++);
            if (!c) continue;
            for (const FieldInfo* f : info->allFields()) {
                if (f->editorType.empty()) continue;
                // The plain name finds the first component of the object with that field.
                bool first = true;
                // If components A and B, in that order, both have a field speed, A's is named
                // "speed" and B's "B.speed". Reordering components in a template therefore changes
                // the names a map has to use.
                for (std::size_t j = 0; j < k && first; ++j) {
                    const TypeInfo* other = comps[j].is_object() && comps[j].contains("type") && comps[j]["type"].is_string()
                                                ? TypeRegistry::find(comps[j]["type"].get<std::string>())
                                                : nullptr;
                    if (other && other->findField(f->name)) first = false;
                }
                const std::string name = prefix + (first ? f->name : type + "." + f->name);
                bool duplicate = false;
                for (const auto& m : out) duplicate = duplicate || m["name"] == name;
                if (duplicate) continue;  // a second component of the same class: not reachable by name
                nlohmann::json value;
                // The value comes from the live component, not from the file, so a field the
                // template leaves out shows what the built component holds.
                f->write(*c, names, value);
                out.push_back(member(name, *f, value));
                if (f->editorType == "enum" && enums) (*enums)[f->enumType] = f->enumValues;
            }
        }
        if (!n.contains("children") || !n["children"].is_array()) return;
        // From here on this set hides the NameContext member of the same name.
        std::set<std::string> names;
        const Transform& t = g.transform();
        for (std::size_t i = 0; i < n["children"].size(); ++i) {
            const json& child = n["children"][i];
            if (!child.is_object() || child.contains("template") || !child.contains("name") || !child["name"].is_string())
                continue;
            const std::string name = child["name"].get<std::string>();
            // A path names the first child of its name; a copy of another template is set in its own file.
            if (!names.insert(name).second || static_cast<int>(i) >= t.childCount()) continue;
            // File and scene are paired by position: child i of the JSON is taken to be child i of
            // the transform, so this relies on the copy keeping the file's order.
            node(child, t.getChild(static_cast<int>(i)).gameObject(), prefix + name + "/");
        }
    }

    // Finds live component number index, counted from 0, of exactly this class; a derived class
    // does not match. The order of the two tests matters, as index drops only on a match: index 1
    // passes the first match, becoming 0, and returns the second.
    static Component* nth(GameObject& g, const TypeInfo& info, int index) {
        for (const auto& c : g.components())
            if (std::type_index(typeid(*c)) == info.type && index-- == 0) return c.get();
        return nullptr;
    }
};

ojson membersOf(Engine& engine, const std::string& name,
                std::map<std::string, std::vector<std::pair<std::string, long long>>>* enums) {
    const auto asset = TemplateAsset::load(name);
    GameObject& probe = SceneLoader::buildTemplate(engine, *asset, nullptr);
    MemberWalk walk;
    walk.enums = enums;
    // The probe is a real object in the engine, so it must be discarded on the failing path too,
    // before the error goes on to the caller.
    try {
        walk.node(asset->root(), probe, "");
    } catch (...) {
        engine.discardSpawn({&probe});
        throw;
    }
    engine.discardSpawn({&probe});
    return walk.out;
}

// Names are paths under templates/ without the extension and with forward slashes:
// templates/animdemo/Slime.json gives "animdemo/Slime". A folder that cannot be opened gives an
// empty list.
std::vector<std::string> templateNames() {
    std::vector<std::string> out;
    const auto dir = Assets::root() / "templates";
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        out.push_back(it->path().lexically_relative(dir).replace_extension().generic_string());
    }
    // Directory order is unspecified; sorting keeps the class ids and the order of the saved lists
    // stable from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

ojson TiledProject::members(Engine& engine, const std::string& templateName) { return membersOf(engine, templateName, nullptr); }

TiledProject::Output TiledProject::make(Engine& engine, const std::filesystem::path& projectDir, const std::string& executable) {
    Output o;
    std::map<std::string, std::vector<std::pair<std::string, long long>>> enums;
    std::vector<std::pair<std::string, ojson>> classes;
    for (const std::string& name : templateNames()) {
        try {
            classes.emplace_back(name, membersOf(engine, name, &enums));
        } catch (const std::exception& e) { o.problems.push_back(std::string("left out: ") + e.what()); }
    }
    ojson types = ojson::array();
    // Enums and classes draw their ids from one counter, enums first: two enums get 1 and 2, and
    // the first class gets 3.
    int id = 0;
    for (const auto& [name, values] : enums) {
        ojson e;
        e["id"] = ++id;
        e["name"] = name;
        // Goes with member(), which stores an enum's value as its name and not as its number.
        e["storageType"] = "string";
        e["type"] = "enum";
        e["values"] = ojson::array();
        for (const auto& v : values) e["values"].push_back(v.first);
        e["valuesAsFlags"] = false;
        types.push_back(std::move(e));
    }
    o.objectTypes = ojson::array();
    for (const auto& [name, members] : classes) {
        ojson c;
        c["id"] = ++id;
        c["members"] = members;
        c["name"] = name;
        c["type"] = "class";
        types.push_back(std::move(c));
        ojson t;
        t["color"] = "#ffa0a0a4";
        t["name"] = name;
        t["properties"] = members;
        o.objectTypes.push_back(std::move(t));
    }

    // Both paths are made absolute and normal because lexically_relative compares text alone.
    // Assets in /game/assets and a project in /game/tiled give "../assets/maps". The result is
    // empty when no relative path exists, as between two drives; then the absolute path is used.
    const std::filesystem::path assets = std::filesystem::absolute(Assets::root()).lexically_normal();
    std::filesystem::path maps = (assets / "maps").lexically_relative(std::filesystem::absolute(projectDir).lexically_normal());
    if (maps.empty()) maps = assets / "maps";
    auto command = [&](const char* name, const std::string& args, const char* shortcut) {
        ojson c;
        // The command runs in the map's own folder, so the assets path is absolute, and quoted so
        // that spaces do not split it.
        c["arguments"] = "--assets " + quoted(assets.generic_string()) + " " + args;
        c["command"] = executable;
        c["enabled"] = true;
        c["name"] = name;
        c["saveBeforeExecute"] = true;
        c["shortcut"] = shortcut;
        c["showOutput"] = true;
        c["workingDirectory"] = "%mappath";
        return c;
    };
    o.project["automappingRulesFile"] = "";
    o.project["commands"] = ojson::array(
        {command("Play this level", "--map %mapfile --watch", "F5"), command("Check this level", "--check-map %mapfile", "F6")});
    o.project["extensionsPath"] = "extensions";
    o.project["folders"] = ojson::array({maps.generic_string()});
    // Must equal the name under which write() saves the object types.
    o.project["objectTypesFile"] = "tumblet-objecttypes.json";
    o.project["propertyTypes"] = std::move(types);
    return o;
}

std::vector<std::string> TiledProject::write(Engine& engine, const std::filesystem::path& dir, const std::string& executable) {
    std::error_code ec;
    // An error here is left to surface in save(), which throws LoadError when the file cannot be
    // opened.
    std::filesystem::create_directories(dir, ec);
    // Both documents are complete before either file is truncated, so an error thrown by make()
    // leaves earlier files as they were.
    Output o = make(engine, dir, executable);
    auto save = [](const std::filesystem::path& file, const ojson& doc) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << doc.dump(4) << '\n';
        if (!out) throw LoadError("cannot write " + file.string());
    };
    save(dir / "tumblet.tiled-project", o.project);
    save(dir / "tumblet-objecttypes.json", o.objectTypes);
    return o.problems;
}

}  // namespace tumblet
