/*
 * Builds the JSON picture of a scene in two passes. The first walks the hierarchy, parents before
 * children, and records each object's path in a table and in an ordered list. The second goes
 * through that list and writes one entry per object, handing the table to the field writers so
 * that they can name other objects by path.
 */
#include "engine/assets/Dump.h"

#include "engine/core/Engine.h"
#include "engine/reflect/FieldTraits.h"
#include "engine/reflect/TypeBuilder.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace tumblet {
namespace {

using ojson = nlohmann::ordered_json;

// The result points either at the engine's own root list or at `scratch`, so it holds only until
// `scratch` is refilled or goes away.
const std::vector<GameObject*>* siblingsOf(const GameObject& g, std::vector<GameObject*>& scratch) {
    if (Transform* p = g.transform().parent()) {
        scratch.clear();
        for (Transform* c : p->children()) scratch.push_back(&c->gameObject());
        return &scratch;
    }
    return &Engine::current().roots();
}

// The index counts only siblings of the same name: among Box, Wall, Box the last is "Box[1]" and
// the wall stays "Wall".
std::string segment(const GameObject& g, const std::vector<GameObject*>& siblings) {
    int same = 0, index = 0;
    for (GameObject* s : siblings) {
        if (s->name() != g.name()) continue;
        if (s == &g) index = same;
        ++same;
    }
    return same > 1 ? g.name() + "[" + std::to_string(index) + "]" : g.name();
}

class PathTable : public DumpContext {
public:
    // An object the walk did not reach has no entry, so its path is worked out by climbing its
    // parents.
    std::string pathOf(const GameObject& g) override {
        if (auto it = m_paths.find(&g); it != m_paths.end()) return it->second;
        return SceneDump::pathOf(g);
    }
    std::unordered_map<const GameObject*, std::string> m_paths;
};

// Passes through text to arrive at the ordered JSON type used by the document.
ojson vec(Vec3 v) { return ojson::parse(jsonVec(v).dump()); }

void walk(const std::vector<GameObject*>& level, const std::string& prefix, PathTable& table,
          std::vector<std::pair<GameObject*, std::string>>& out) {
    for (GameObject* g : level) {
        const std::string path = prefix.empty() ? segment(*g, level) : prefix + "/" + segment(*g, level);
        table.m_paths[g] = path;
        out.emplace_back(g, path);
        std::vector<GameObject*> children;
        for (Transform* c : g->transform().children()) children.push_back(&c->gameObject());
        walk(children, path, table, out);
    }
}

// Built on first use, so a static initialiser in another source file can register before this
// file's own statics would be ready.
std::vector<SceneDump::ObjectExtra>& extras() {
    static std::vector<SceneDump::ObjectExtra> list;
    return list;
}

}  // namespace

void SceneDump::addObjectExtra(ObjectExtra extra) { extras().push_back(std::move(extra)); }

std::string SceneDump::pathOf(const GameObject& object) {
    std::vector<GameObject*> scratch;
    std::string path = segment(object, *siblingsOf(object, scratch));
    // Climbs from the object to its root, putting each parent's segment in front.
    for (Transform* p = object.transform().parent(); p; p = p->parent())
        path = segment(p->gameObject(), *siblingsOf(p->gameObject(), scratch)) + "/" + path;
    return path;
}

ojson SceneDump::dump(Engine& engine) {
    PathTable table;
    std::vector<std::pair<GameObject*, std::string>> order;
    // The table has to be complete before any field is written, as a field may refer to an object
    // that comes later in the order.
    walk(engine.roots(), "", table, order);

    ojson doc;
    doc["scene"] = engine.activeSceneName();
    doc["frame"] = engine.time().frameCount;
    ojson objects = ojson::array();
    for (auto& [g, path] : order) {
        ojson o;
        o["path"] = path;
        o["name"] = g->name();
        o["tag"] = g->tag();
        o["layer"] = g->layer();
        o["active"] = g->activeSelf();
        o["activeInHierarchy"] = g->activeInHierarchy();
        o["position"] = vec(g->transform().position());
        o["localPosition"] = vec(g->transform().localPosition());
        o["localScale"] = vec(g->transform().localScale());
        for (const ObjectExtra& extra : extras()) extra(*g, o);
        ojson comps = ojson::array();
        for (const auto& c : g->components()) {
            // The transform's values are already in the object's entry above.
            if (dynamic_cast<const Transform*>(c.get()) || c->isDestroyed()) continue;
            ojson entry;
            entry["type"] = c->typeName();
            // Stays an empty object for a component without type information.
            ojson fields = ojson::object();
            if (const TypeInfo* info = c->typeInfo())
                for (const FieldInfo* f : info->allFields()) {
                    // Caught per field, so one that throws leaves its error text as the value and
                    // the rest of the dump goes on.
                    try {
                        nlohmann::json value;
                        f->write(*c, table, value);
                        fields[f->name] = ojson::parse(value.dump());
                    } catch (const std::exception& e) { fields[f->name] = std::string("<error: ") + e.what() + ">"; }
                }
            entry["enabled"] = c->enabled();
            entry["fields"] = std::move(fields);
            comps.push_back(std::move(entry));
        }
        o["components"] = std::move(comps);
        objects.push_back(std::move(o));
    }
    doc["objects"] = std::move(objects);
    doc["log"] = Log::lines();
    return doc;
}

}  // namespace tumblet
