/*
 * Reads a Tiled object template, XML or JSON, into the form an object has in a JSON map, and lays
 * a map's object over it. readTiledTemplate() checks the name and size, converts XML through
 * xmlObject(), and leaves a properties list whose entries each have a text name and an "@from"
 * mark. applyTiledTemplate() counts on that list: it starts from a copy of the template's object
 * and lets the instance's own keys and properties win.
 */
#include "engine/tilemap/TiledTemplate.h"

#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

#include <pugixml.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tumblet {

using json = nlohmann::json;

namespace {

/// The longest template file read: a template is one object, a few hundred bytes.
constexpr std::size_t kMaxTemplateBytes = 1u << 20;
/// Class properties nest classes; deeper than this is a broken or hostile file.
constexpr int kMaxClassDepth = 8;

[[noreturn]] void failAt(const std::string& file, const std::string& place, const std::string& message) {
    throw LoadError(file + ": " + (place.empty() ? std::string("/") : place) + ": " + message);
}

// The parsers stop at the first character they cannot use, so both ends are checked: "" and "12px"
// are refused. errno is cleared first because strtoll sets it only on failure. A number too large
// for a double comes back infinite and fails the isfinite test.
json xmlNumber(const std::string& file, const std::string& place, const char* text, bool whole) {
    errno = 0;
    char* end = nullptr;
    if (whole) {
        const long long v = std::strtoll(text, &end, 10);
        if (end == text || *end || errno == ERANGE || v < -(1ll << 31) || v > (1ll << 31))
            failAt(file, place, std::string("expected a whole number, found \"") + text + "\"");
        return v;
    }
    const double v = std::strtod(text, &end);
    if (end == text || *end || !std::isfinite(v)) failAt(file, place, std::string("expected a number, found \"") + text + "\"");
    return v;
}

// Declared early because the two property readers call each other: a class value holds a property
// list of its own.
json xmlProperties(const std::string& file, const pugi::xml_node& list, const std::string& place, int depth);

/// One <property> as the JSON map format writes it: {"name", "type", "propertytype"?, "value"}.
json xmlProperty(const std::string& file, const pugi::xml_node& p, const std::string& place, int depth) {
    if (!p.attribute("name")) failAt(file, place, "a property without a name");
    json out = {{"name", p.attribute("name").value()}};
    const std::string type = p.attribute("type") ? p.attribute("type").value() : "string";
    out["type"] = type;
    if (p.attribute("propertytype")) out["propertytype"] = p.attribute("propertytype").value();
    // The value may stand in the attribute or as the element's text; with neither it is empty
    // text, which the bool and number branches refuse.
    const char* value = p.attribute("value") ? p.attribute("value").value() : p.text().get();
    if (type == "class") {
        // Top level properties have depth 0, so eight classes may nest and a ninth is refused
        // before going deeper.
        if (depth >= kMaxClassDepth) failAt(file, place, "classes nested too deep");
        json members = json::object();
        const json list = xmlProperties(file, p.child("properties"), place + "/properties", depth + 1);
        // Members are keyed by name alone: their own types are dropped, and a repeated name keeps
        // its last value.
        for (const json& m : list) members[m["name"].get<std::string>()] = m["value"];
        out["value"] = std::move(members);
    } else if (type == "bool") {
        const std::string v = value;
        if (v != "true" && v != "false") failAt(file, place, "expected true or false, found \"" + v + "\"");
        out["value"] = v == "true";
    } else if (type == "int" || type == "object") {
        out["value"] = xmlNumber(file, place, value, true);
    } else if (type == "float") {
        out["value"] = xmlNumber(file, place, value, false);
    } else {
        out["value"] = value;  // string, color, file; unknown types are refused by the map reader
    }
    return out;
}

json xmlProperties(const std::string& file, const pugi::xml_node& list, const std::string& place, int depth) {
    json out = json::array();
    if (!list) return out;
    std::size_t i = 0;
    for (const pugi::xml_node& p : list.children("property"))
        out.push_back(xmlProperty(file, p, place + "/" + std::to_string(i++), depth));
    return out;
}

/// The <object> of a .tx file in the JSON map format.
json xmlObject(const std::string& file, const std::string& text) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed)
        failAt(
            file, "",
            std::string("not a readable object template: ") + parsed.description() + " at byte " + std::to_string(parsed.offset));
    const pugi::xml_node root = doc.child("template");
    if (!root) failAt(file, "", "expected a <template> (an object template saved by the map editor)");
    const pugi::xml_node o = root.child("object");
    if (!o) failAt(file, "/object", "the template holds no object");
    json out = json::object();
    // An absent attribute adds no key, so later code can tell "not given" from empty text or 0.
    for (const char* key : {"name", "type", "class"})
        if (o.attribute(key)) out[key] = o.attribute(key).value();
    for (const char* key : {"x", "y", "width", "height", "rotation"})
        if (o.attribute(key)) out[key] = xmlNumber(file, std::string("/object/@") + key, o.attribute(key).value(), false);
    // Flip flags sit in the top bits, so this needs the full unsigned 32 bit range, which
    // xmlNumber() would refuse: tile 5 flipped in x is 0x80000005, or 2147483653.
    if (o.attribute("gid")) {
        const char* gid = o.attribute("gid").value();
        char* end = nullptr;
        const unsigned long long g = std::strtoull(gid, &end, 10);
        if (end == gid || *end || g > 0xFFFFFFFFull)
            failAt(file, "/object/@gid", std::string("expected a tile number, found \"") + gid + "\"");
        out["gid"] = g;
    }
    if (o.child("point")) out["point"] = true;
    out["properties"] = xmlProperties(file, o.child("properties"), "/object/properties", 0);
    return out;
}

}  // namespace

TiledTemplate readTiledTemplate(const std::string& name) {
    TiledTemplate t;
    t.file = "assets/" + name;
    if (!Assets::isSafeName(name)) throw LoadError("refused object template name \"" + name + "\"");
    const bool isJson = name.ends_with(".tj") || name.ends_with(".json");
    if (!isJson && !name.ends_with(".tx")) throw LoadError(t.file + ": an object template is a .tx (or .tj) file");
    std::error_code ec;
    // Asking for the size first refuses an oversized file without loading it. The read can still
    // fail afterwards, for example when the file goes away in between, and is reported alike.
    const auto size = std::filesystem::file_size(Assets::resolve(name), ec);
    if (ec) throw LoadError(t.file + ": no such object template");
    if (size > kMaxTemplateBytes) failAt(t.file, "", "an object template of " + std::to_string(size) + " bytes is too large");
    const auto text = Assets::tryReadText(name);
    if (!text) throw LoadError(t.file + ": no such object template");
    if (isJson) {
        const json doc = SceneLoader::parseJson(*text, t.file);
        if (!doc.is_object() || !doc.contains("object") || !doc["object"].is_object())
            failAt(t.file, "/object", "expected {\"type\": \"template\", \"object\": {...}}");
        t.object = doc["object"];
        if (t.object.contains("properties") && !t.object["properties"].is_array())
            failAt(t.file, "/object/properties", "expected a list of custom properties");
        // Gives JSON templates the same guarantee as xmlObject(): the list exists, even if empty.
        if (!t.object.contains("properties")) t.object["properties"] = json::array();
    } else {
        t.object = xmlObject(t.file, *text);
    }
    for (std::size_t i = 0; i < t.object["properties"].size(); ++i) {
        json& p = t.object["properties"][i];
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
            failAt(t.file, "/object/properties/" + std::to_string(i), "expected {\"name\", \"type\", \"value\"}");
        // Records where the property was written. A map's property that replaces this one brings
        // "@index" instead, so the mark tells which file a value came from.
        p["@from"] = t.file + ": /object/properties/" + std::to_string(i);
    }
    return t;
}

json applyTiledTemplate(const TiledTemplate& t, const json& instance) {
    json out = t.object;
    // Instance keys replace the template's one by one: a map object that gives only x and y keeps
    // the template's width. The "template" key is not copied, and properties are merged by name
    // below.
    for (auto it = instance.begin(); it != instance.end(); ++it)
        if (it.key() != "template" && it.key() != "properties") out[it.key()] = it.value();
    // An instance without its own type or class keeps the template's.
    for (const char* key : {"type", "class"})
        if (instance.contains(key) && instance[key] == "" && t.object.contains(key)) out[key] = t.object[key];
    if (!instance.contains("properties") || !instance["properties"].is_array()) {
        if (instance.contains("properties")) out["properties"] = instance["properties"];  // the map reader names the fault
        return out;
    }
    json& props = out["properties"];
    for (std::size_t i = 0; i < instance["properties"].size(); ++i) {
        json p = instance["properties"][i];
        if (p.is_object()) p["@index"] = i;  // its place in the map, for messages
        // Among equal names the last one is taken. The pointer is good only until the next
        // push_back, which may move the elements, so it is looked up afresh for each property.
        json* same = nullptr;
        if (p.is_object() && p.contains("name"))
            for (json& q : props)
                if (q["name"] == p["name"]) same = &q;
        if (!same) {
            props.push_back(p);
        } else if (p.value("type", "") == "class" && same->value("type", "") == "class" && p.contains("value") &&
                   p["value"].is_object() && (*same)["value"].is_object()) {
            // The merge is made before *same is overwritten, or the template's members would be
            // lost. Template {"hp": 3, "speed": 2} under instance {"speed": 5} gives {"hp": 3,
            // "speed": 5}; a null in the instance removes that member.
            json merged = (*same)["value"];
            merged.merge_patch(p["value"]);
            *same = p;
            (*same)["value"] = std::move(merged);
        } else {
            *same = p;
        }
    }
    return out;
}

}  // namespace tumblet
