// --list-classes: every registered class with the scenes and templates that name it, so that
// "who uses this behaviour?" has an answer without a search through the assets. docs/classes.md
// is this listing for the shipped assets (scripts/list-classes.sh writes it).

#include "app/tumblet/Options.h"

#include "engine/assets/Assets.h"
#include "engine/core/RegisteredTypes.h"
#include "engine/core/TypeInfo.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tumblet::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// Files above this size are not read: no scene or template comes near it.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
/// Objects nested deeper than this are not walked (a hostile file cannot exhaust the stack).
constexpr int kMaxDepth = 64;

struct Uses {
    std::set<std::string> scenes, templates;
};

/// Adds the component classes of `node` and its children to `found`.
void collectClasses(const json& node, std::set<std::string>& found, int depth) {
    if (!node.is_object() || depth > kMaxDepth) return;
    if (auto it = node.find("components"); it != node.end() && it->is_array())
        for (const json& c : *it)
            if (c.is_object())
                if (auto type = c.find("type"); type != c.end() && type->is_string()) found.insert(type->get<std::string>());
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const json& child : *it) collectClasses(child, found, depth + 1);
}

/// The .json files under `dir`, by name relative to it without the extension, in name order.
std::vector<std::pair<std::string, fs::path>> jsonFiles(const fs::path& dir) {
    std::vector<std::pair<std::string, fs::path>> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        std::string name = it->path().lexically_relative(dir).replace_extension().generic_string();
        out.emplace_back(std::move(name), it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

/// Reads one scene (its "objects") or template (one object) and records the classes it names
/// under `name`; returns an error message (empty on success).
std::string scanFile(const fs::path& file, bool scene, const std::string& name, std::map<std::string, Uses>& uses) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxFileBytes) return file.generic_string() + ": cannot be read or is too large";
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const json doc = json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) return file.generic_string() + ": not valid JSON";
    std::set<std::string> found;
    if (scene) {
        if (auto it = doc.find("objects"); doc.is_object() && it != doc.end() && it->is_array())
            for (const json& object : *it) collectClasses(object, found, 0);
    } else {
        collectClasses(doc, found, 0);
    }
    for (const std::string& type : found) (scene ? uses[type].scenes : uses[type].templates).insert(name);
    return {};
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

int runListClasses() {
    const fs::path root = Assets::root();
    std::map<std::string, Uses> uses;
    for (const auto& [folder, scene] : {std::pair{"scenes", true}, std::pair{"templates", false}})
        for (const auto& [name, file] : jsonFiles(root / folder))
            if (const std::string error = scanFile(file, scene, name, uses); !error.empty()) {
                std::fprintf(stderr, "tumblet: %s\n", error.c_str());
                return 2;
            }

    std::map<std::string, const TypeInfo*> classes;
    for (const TypeInfo* info : registeredTypes()) classes[info->name] = info;

    std::printf(
        "# Classes and where they are used\n\n"
        "Each registered class, its base, and the scenes (assets/scenes) and templates\n"
        "(assets/templates) whose objects have it as a component; a scene that places a\n"
        "template uses the template's classes too. Written by `tumblet --list-classes`;\n"
        "run scripts/list-classes.sh after adding a class or changing the assets.\n\n");
    for (const auto& [name, info] : classes) {
        const TypeInfo* base = info->baseInfo();
        std::string line = "- `" + name + "`";
        if (base) line += " (" + base->name + ")";
        if (!info->factory) line += ", abstract";
        const auto it = uses.find(name);
        if (it == uses.end()) line += ": not named in any scene or template";
        else {
            line += ":";
            if (!it->second.scenes.empty())
                line += " scenes " + joined(it->second.scenes) + (it->second.templates.empty() ? "" : ";");
            if (!it->second.templates.empty()) line += " templates " + joined(it->second.templates);
        }
        std::printf("%s\n", line.c_str());
    }
    bool header = false;
    for (const auto& [name, u] : uses) {
        if (classes.count(name)) continue;
        if (!header) std::printf("\nNamed in the assets but not registered:\n\n");
        header = true;
        std::set<std::string> where;
        for (const std::string& s : u.scenes) where.insert("scene " + s);
        for (const std::string& t : u.templates) where.insert("template " + t);
        std::printf("- `%s`: %s\n", name.c_str(), joined(where).c_str());
    }
    return 0;
}

}  // namespace tumblet::app
