/*
 * Turns scene and template JSON into objects. A Builder walks the JSON depth first, creates
 * objects, attaches components and queues each component with its node; setFields() then works
 * through the queue, so a reference may name an object that comes later in the file. Template
 * copies are built by the same Builder, each with its own Unit for paths and messages.
 * TemplateAsset::load caches parsed files and tries a new one by building and dropping a copy,
 * which may load further templates in turn. While a SceneCheck is active, soft faults are listed
 * instead of thrown.
 */
#include "engine/assets/SceneLoader.h"

#include "engine/assets/Assets.h"
#include "engine/assets/SceneCheck.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneBuilder.h"
#include "engine/reflect/TypeBuilder.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <set>

namespace tumblet {
namespace {

using json = nlohmann::json;

/// One file's worth of objects: a scene, or one copy of a template. Paths resolve inside it.
struct Unit {
    std::string file;
    std::vector<GameObject*> roots;
    std::string rootName;  // a template copy's root answers to the template's own name, even renamed
};

// A component whose fields are still to be set. `node` is a pointer into the parsed JSON, not a
// copy, and setFields() reads it again.
struct PendingComponent {
    Component* component;
    const json* node;
    std::string pointer;
    Unit* unit;
};

/// Splits "Box[3]" into ("Box", 3); a name without brackets is index 0.
std::pair<std::string, int> parseSegment(const std::string& seg) {
    if (!seg.empty() && seg.back() == ']') {
        const auto open = seg.rfind('[');
        if (open != std::string::npos) {
            // For "Box[3]" the size is 6 and `open` is 3, so this takes 6 - 3 - 2 = 1 character
            // from position 4, which is "3".
            const std::string digits = seg.substr(open + 1, seg.size() - open - 2);
            // Brackets without a plain number in them, as in "Box[]" or "Box[a]", stay part of the
            // name, with index 0.
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos)
                return {seg.substr(0, open), std::stoi(digits)};
        }
    }
    return {seg, 0};
}

// The state of one build, and the LoadContext through which field readers resolve paths. A Builder
// is used once: the object phase fills m_pending, setFields() empties it, and whoever runs it
// calls discard() when either phase throws.
class Builder : public LoadContext {
public:
    explicit Builder(Engine& engine) : m_engine(engine) {}

    // Walks the path one level at a time, from the roots of m_current down through the children of
    // each match. "Field/Box[3]" first finds the root "Field", then counts its children named
    // "Box" from 0 up to 3. m_current is null until setFields() sets it, so paths can be resolved
    // only in phase two.
    GameObject& resolveObject(const std::string& path) override {
        if (path.empty()) throw FieldError("empty object path");
        std::vector<GameObject*> level = m_current->roots;
        GameObject* found = nullptr;
        std::size_t start = 0;
        // With <= a trailing slash still gives an empty last segment, so "Box/" looks for a child
        // with an empty name instead of passing as "Box".
        while (start <= path.size()) {
            const auto slash = path.find('/', start);
            const std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            auto [name, index] = parseSegment(seg);
            found = nullptr;
            int seen = 0;
            const bool first = start == 0;
            for (GameObject* g : level) {
                // A copy is renamed in phase one, before its own paths are resolved. A template
                // whose root is "Box" can so still use "Box/Lid" when the scene calls the copy
                // "Left". Deeper segments match the live name alone.
                const bool named = g->name() == name || (first && !m_current->rootName.empty() && name == m_current->rootName);
                // `seen` goes up only on a matching name, so siblings with other names do not
                // shift the index.
                if (named && seen++ == index) {
                    found = g;
                    break;
                }
            }
            if (!found) throw FieldError("no object at path \"" + path + "\" in this file");
            if (slash == std::string::npos) break;
            level.clear();
            for (Transform* c : found->transform().children()) level.push_back(&c->gameObject());
            start = slash + 1;
        }
        return *found;
    }

    // Creates the object, then its components, then its children, so m_pending holds a parent's
    // components before those of its children. `pointer` is the place of `node` in its file and
    // grows with each step down, for use in messages.
    GameObject& buildObject(const json& node, Transform* parent, const std::string& pointer, Unit& unit) {
        if (!node.is_object()) fail(unit, pointer, "expected an object, found " + describeJson(node));
        if (node.contains("template")) return buildTemplateCopy(node, parent, pointer, unit);
        static const std::set<std::string> keys{"name",     "tag",   "layer",      "active",  "position",
                                                "rotation", "scale", "components", "children"};
        checkKeys(node, keys, pointer, unit);
        GameObject& g = m_engine.createSpawning(stringOr(node, "name", "GameObject", pointer, unit), parent);
        noteCreated(g, parent);
        // Path lookup reaches children through their parents, so only parentless objects are
        // listed. The root of a template copy made under a parent is added in buildTemplateUnit.
        if (!parent) unit.roots.push_back(&g);
        applyObjectKeys(g, node, pointer, unit);
        if (node.contains("components")) {
            const json& comps = node["components"];
            if (!comps.is_array()) fail(unit, pointer + "/components", "expected a list");
            for (std::size_t i = 0; i < comps.size(); ++i)
                buildComponent(g, comps[i], pointer + "/components/" + std::to_string(i), unit);
        }
        buildChildren(g, node, pointer, unit);
        return g;
    }

    // Builds the template's tree first and then applies the keys of `node` on top, so a name, tag
    // or position given here wins over the template's own, and children given here are added to
    // the template's. "components" is not among the keys: a copy takes those of its root from the
    // template.
    GameObject& buildTemplateCopy(const json& node, Transform* parent, const std::string& pointer, Unit& unit) {
        static const std::set<std::string> keys{"template", "name",     "tag",   "layer",   "active",
                                                "position", "rotation", "scale", "children"};
        checkKeys(node, keys, pointer, unit);
        if (!node["template"].is_string()) fail(unit, pointer + "/template", "expected a template name");
        std::shared_ptr<const TemplateAsset> asset;
        try {
            asset = TemplateAsset::load(node["template"].get<std::string>());
        } catch (const LoadError& e) { soft(unit, pointer + "/template", e.what()); }
        // A check goes on with an empty object in the copy's place, so that paths still resolve.
        GameObject& g =
            asset ? buildTemplateUnit(*asset, parent) : m_engine.createSpawning(node["template"].get<std::string>(), parent);
        // A real copy was already noted by buildObject on the way; noting it here too would list
        // it twice for discard().
        if (!asset) noteCreated(g, parent);
        // Without a parent the copy is a root in two Units: its template's own, for paths inside
        // the template, and this one, for paths in the file that names it.
        if (!parent) unit.roots.push_back(&g);
        if (node.contains("name")) g.setName(stringOr(node, "name", "", pointer, unit));
        applyObjectKeys(g, node, pointer, unit);
        buildChildren(g, node, pointer, unit);
        return g;
    }

    GameObject& buildTemplateUnit(const TemplateAsset& asset, Transform* parent) {
        // Each copy gets its own Unit, so the same path in two copies of one template finds a
        // different object in each.
        m_units.push_back(std::make_unique<Unit>());
        Unit& u = *m_units.back();
        u.file = asset.file;
        if (asset.root().is_object() && asset.root().contains("name") && asset.root()["name"].is_string())
            u.rootName = asset.root()["name"].get<std::string>();
        // Counts the templates open inside one another, not their total: twenty boxes side by side
        // in a scene are each at depth 1, and the 17th level of nesting fails. A throw leaves the
        // count raised, which does not matter because the build is given up.
        if (++m_depth > 16) fail(u, "", "templates nest more than 16 deep (a template that contains itself?)");
        // The pointer starts again at "" because places in messages now count from the root of the
        // template's file.
        GameObject& g = buildObject(asset.root(), parent, "", u);
        --m_depth;
        // buildObject lists only parentless objects, so a copy under a parent is added here; with
        // no roots, no path inside the template would resolve.
        if (parent) u.roots.push_back(&g);
        return g;
    }

    void buildChildren(GameObject& g, const json& node, const std::string& pointer, Unit& unit) {
        if (!node.contains("children")) return;
        const json& ch = node["children"];
        if (!ch.is_array()) fail(unit, pointer + "/children", "expected a list");
        for (std::size_t i = 0; i < ch.size(); ++i)
            buildObject(ch[i], &g.transform(), pointer + "/children/" + std::to_string(i), unit);
    }

    // These keys name no other object, so they are applied at once instead of being queued. A key
    // that is absent changes nothing, which is how a copy keeps its template's values. The
    // readers' FieldError does not say where the fault is; the catch below adds the file and the
    // object's pointer.
    void applyObjectKeys(GameObject& g, const json& node, const std::string& pointer, Unit& unit) {
        try {
            if (node.contains("tag")) {
                std::string tag;
                FieldTraits<std::string>::read(node["tag"], tag, *this);
                g.setTag(tag);
            }
            if (node.contains("layer")) {
                int layer = 0;
                FieldTraits<int>::read(node["layer"], layer, *this);
                if (layer < 0 || layer > 31) throw FieldError("layer must be 0..31, found " + std::to_string(layer));
                g.setLayer(layer);
            }
            if (node.contains("active")) {
                bool active = true;
                FieldTraits<bool>::read(node["active"], active, *this);
                g.setActive(active);
            }
            Transform& t = g.transform();
            if (node.contains("position")) {
                Vec3 p;
                FieldTraits<Vec3>::read(node["position"], p, *this);
                t.setLocalPosition(p);
            }
            if (node.contains("rotation")) {
                Quat q;
                FieldTraits<Quat>::read(node["rotation"], q, *this);
                t.setLocalRotation(q);
            }
            if (node.contains("scale")) {
                Vec3 s;
                // A single number scales all axes alike, so 2 gives {2, 2, 2}. A list of two gets
                // z = 1, so [2, 3] becomes {2, 3, 1}; a z scale of 0 would flatten the object.
                if (node["scale"].is_number()) {
                    const float k = floatValue(node["scale"], "a scale within the range of a float");
                    s = {k, k, k};
                } else {
                    FieldTraits<Vec3>::read(node["scale"], s, *this);
                    if (node["scale"].size() == 2) s.z = 1;
                }
                t.setLocalScale(s);
            }
        } catch (const FieldError& e) { fail(unit, pointer, e.what()); }
    }

    // Attaches the component with its fields at their defaults and queues it for setFields(); only
    // "enabled" takes effect here. An unknown class can be passed over in a check, but a node
    // without a "type" text or a class without a factory ends the build even then.
    void buildComponent(GameObject& g, const json& node, const std::string& pointer, Unit& unit) {
        if (!node.is_object() || !node.contains("type") || !node["type"].is_string())
            fail(unit, pointer, "expected a component {\"type\": \"Class\", ...}");
        const std::string type = node["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::find(type);
        if (!info) {
            soft(unit, pointer + "/type", "unknown class \"" + type + "\"");
            return;  // a check goes on without the component
        }
        if (!info->factory) fail(unit, pointer + "/type", "class \"" + type + "\" cannot be created from a file");
        // Outside a check the first unknown field throws before the component is created. In a
        // check each one is listed, and setFields() later passes over it.
        if (!m_trusted)
            for (auto it = node.begin(); it != node.end(); ++it) {
                const std::string& key = it.key();
                if (key == "type" || key == "enabled" || key.starts_with("_")) continue;
                if (!info->findField(key)) soft(unit, pointer + "/" + key, "unknown field \"" + key + "\" of " + type);
            }
        Component& c = g.attach(info->factory());
        if (node.contains("enabled")) {
            if (!node["enabled"].is_boolean()) fail(unit, pointer + "/enabled", "expected true or false");
            c.setEnabled(node["enabled"].get<bool>());
        }
        m_pending.push_back({&c, &node, pointer, &unit});
    }

    /// Phase two: every field of every component built so far.
    void setFields() {
        // m_pending must not grow during this loop. A reader that loads a template keeps to this,
        // because the trial copy is built by another Builder with a queue of its own.
        for (const PendingComponent& p : m_pending) {
            // Paths belong to the file the component came from: "Box" in a template means an
            // object of that copy, even if the scene has a "Box" too.
            m_current = p.unit;
            const TypeInfo* info = p.component->typeInfo();
            for (auto it = p.node->begin(); it != p.node->end(); ++it) {
                const std::string& key = it.key();
                if (key == "type" || key == "enabled" || key.starts_with("_")) continue;
                const FieldInfo* field = info->findField(key);
                if (!field) continue;  // an unknown field a check has listed
                try {
                    field->read(*p.component, it.value(), *this);
                } catch (const FieldError& e) { soft(*p.unit, p.pointer + "/" + key, e.what()); } catch (const LoadError& e) {
                    // A LoadError comes from loading what the field names and carries that asset's
                    // file. The field's own place goes in front, as in "assets/scenes/a.json:
                    // /objects/0/components/0/box: assets/templates/Box.json: no such template".
                    soft(*p.unit, p.pointer + "/" + key, e.what());
                } catch (const std::exception& e) {
                    // Any other failure of a field's reader is one more listed problem in a check.
                    if (!m_check) throw;
                    soft(*p.unit, p.pointer + "/" + key, e.what());
                }
            }
            // Must follow the loop over the fields, because emptiness is judged by the component's
            // value and not by whether the file has the key.
            if (m_check) listEmptyRequiredFields(p);
        }
        m_pending.clear();
    }

    /// A check: the component's required fields that the file leaves empty.
    void listEmptyRequiredFields(const PendingComponent& p) {
        const TypeInfo* info = p.component->typeInfo();
        for (const FieldInfo* f : info->allFields())
            if (info->fieldRequired(*f) && f->isEmpty && f->isEmpty(*p.component))
                m_check->add(p.unit->file + ": " + p.pointer + "/" + f->name + ": required field \"" + f->name + "\" of " +
                             info->name + " on \"" + objectPath(p.component->gameObject()) + "\" is left empty");
    }

    // Goes from the object up to its topmost ancestor, putting each name in front: "Score", then
    // "Canvas/Score". No index is added, so siblings of the same name read alike.
    static std::string objectPath(const GameObject& g) {
        std::string path = g.name();
        for (const Transform* t = g.transform().parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
        return path;
    }

    /// A fault a check lists and goes past; outside a check, the load fails with it.
    void soft(const Unit& unit, const std::string& pointer, const std::string& message) {
        // fail() does not return, so m_check is not null on the next line.
        if (!m_check) fail(unit, pointer, message);
        m_check->add(unit.file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + message);
    }

    [[noreturn]] void fail(const Unit& unit, const std::string& pointer, const std::string& message) {
        // An empty pointer means the root of the file and is shown as "/".
        throw LoadError(unit.file + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " + message);
    }

    void checkKeys(const json& node, const std::set<std::string>& keys, const std::string& pointer, Unit& unit) {
        // A checked template passed this test when TemplateAsset::load built its trial copy, so
        // later copies save the time. Unlike an unknown component field, an unknown object key
        // ends the build even in a check.
        if (m_trusted) return;
        for (auto it = node.begin(); it != node.end(); ++it)
            if (!keys.count(it.key()) && !it.key().starts_with("_"))
                fail(unit, pointer + "/" + it.key(), "unknown key \"" + it.key() + "\"");
    }

    std::string stringOr(const json& node, const char* key, const char* fallback, const std::string& pointer, Unit& unit) {
        if (!node.contains(key)) return fallback;
        if (!node[key].is_string()) fail(unit, pointer + "/" + key, "expected a text, found " + describeJson(node[key]));
        return node[key].get<std::string>();
    }

    /// Drops everything built so far (a failed load).
    void discard() {
        m_engine.discardSpawn(m_topLevel);
        m_topLevel.clear();
    }

    /// Objects created directly under the build's outer parent (what a failed build drops).
    void noteCreated(GameObject& g, Transform* parent) {
        // For a scene the outer parent is null, so its roots are noted. For a template placed
        // under an existing object, that object is the outer parent: its new child is noted, and a
        // failed build leaves the parent itself alone.
        if (parent == m_outerParent) m_topLevel.push_back(&g);
    }

    Engine& m_engine;
    // Held by pointer so that a Unit keeps its address while the vector grows; m_pending and the
    // calls still running refer to it.
    std::vector<std::unique_ptr<Unit>> m_units;
    std::vector<GameObject*> m_topLevel;
    Transform* m_outerParent = nullptr;
    bool m_trusted = false;  // a template already checked whole: its keys and field names are known
    std::vector<PendingComponent> m_pending;
    Unit* m_current = nullptr;
    int m_depth = 0;
    // Read once when the Builder is made, so one build either lists its soft faults or throws them
    // from start to end.
    SceneCheck* m_check = SceneCheck::active();  // a level author's check in progress, or nullptr
};

}  // namespace
}  // namespace tumblet

namespace tumblet {

nlohmann::json SceneLoader::parseJson(const std::string& text, const std::string& file) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Turn the byte offset into a line and column for the level author.
        std::size_t line = 1, col = 1;
        const std::size_t end = std::min<std::size_t>(e.byte, text.size());
        for (std::size_t i = 0; i + 1 < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        // The library's text starts with an error id and a position of its own; the position is
        // already given above, so only the part from "syntax error" on is kept. A text without
        // that phrase stays whole.
        if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
        throw LoadError(file + ": line " + std::to_string(line) + ", column " + std::to_string(col) + ": malformed JSON (" +
                        what + ")");
    } catch (const nlohmann::json::exception& e) {
        // What the parser refuses beyond syntax: a number beyond the range of a double (1e400).
        throw LoadError(file + ": malformed JSON (" + e.what() + ")");
    }
}

// Checks the outer shape of the file only. The entries of "objects" are copied as they are, and
// buildScene finds the faults inside them.
SceneFile SceneLoader::readScene(const std::string& name) {
    if (!Assets::isSafeName(name)) throw LoadError("refused scene name \"" + name + "\"");
    SceneFile f;
    f.name = name;
    f.file = "assets/scenes/" + name + ".json";
    auto text = Assets::tryReadText("scenes/" + name + ".json");
    if (!text) throw LoadError(f.file + ": no such scene");
    const json doc = parseJson(*text, f.file);
    if (!doc.is_object()) throw LoadError(f.file + ": /: expected an object with \"objects\"");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "settings" && !it.key().starts_with("_"))
            throw LoadError(f.file + ": /" + it.key() + ": unknown key \"" + it.key() + "\"");
    if (!doc.contains("objects") || !doc["objects"].is_array())
        throw LoadError(f.file + ": /objects: expected a list of objects");
    f.objects = doc["objects"];
    if (doc.contains("settings")) {
        if (!doc["settings"].is_object()) throw LoadError(f.file + ": /settings: expected an object");
        f.settings = doc["settings"];
    }
    if (f.settings.contains("referenceResolution")) {
        const json& r = f.settings["referenceResolution"];
        // The order of the tests matters: the size comes before r[0] and r[1], the type before
        // get, and the range before the conversion to float, since a number like 1e300 is valid
        // JSON but does not fit a float.
        if (!r.is_array() || r.size() != 2 || !r[0].is_number() || !r[1].is_number() || !fitsFloat(r[0].get<double>()) ||
            !fitsFloat(r[1].get<double>()) || r[0].get<float>() <= 0 || r[1].get<float>() <= 0)
            throw LoadError(f.file + ": /settings/referenceResolution: expected [width, height] in pixels");
        f.referenceResolution = {r[0].get<float>(), r[1].get<float>()};
    }
    return f;
}

std::vector<GameObject*> SceneLoader::buildScene(Engine& engine, const SceneFile& file) {
    Builder b(engine);
    b.m_units.push_back(std::make_unique<Unit>());
    Unit& unit = *b.m_units.back();
    unit.file = file.file;
    try {
        for (std::size_t i = 0; i < file.objects.size(); ++i)
            b.buildObject(file.objects[i], nullptr, "/objects/" + std::to_string(i), unit);
        // Called once after the last root: setting fields root by root would fail on references to
        // roots further down. It also has to run before this function returns, because the queued
        // nodes point into `file`.
        b.setFields();
    } catch (...) {
        b.discard();
        throw;
    }
    return unit.roots;
}

GameObject& SceneLoader::buildTemplate(Engine& engine, const TemplateAsset& asset, Transform* parent) {
    Builder b(engine);
    b.m_outerParent = parent;
    b.m_trusted = asset.checked;
    try {
        GameObject& g = b.buildTemplateUnit(asset, parent);
        b.setFields();
        return g;
    } catch (...) {
        b.discard();
        throw;
    }
}

// --- the engine's scene builder ----------------------------------------------------------------

namespace {
/// What Engine::loadSceneNow and Engine::instantiate build with: the scene and template files.
class FileSceneBuilder final : public SceneBuilder {
public:
    BuiltScene buildScene(Engine& engine, const std::string& name) override {
        SceneFile file = SceneLoader::readScene(name);
        BuiltScene built;
        built.roots = SceneLoader::buildScene(engine, file);
        // Moved only after the build, which takes `file` as a whole.
        built.settings = std::move(file.settings);
        built.referenceResolution = file.referenceResolution;
        return built;
    }
    GameObject& buildTemplate(Engine& engine, const Template& source, Transform* parent) override {
        return SceneLoader::buildTemplate(engine, source.asset(), parent);
    }
};
FileSceneBuilder g_fileSceneBuilder;
// Installs the builder during static initialisation. It must stay below g_fileSceneBuilder,
// because the statics of one file are initialised in the order they are defined.
[[maybe_unused]] const bool g_fileSceneBuilderInstalled = (SceneBuilder::install(&g_fileSceneBuilder), true);
}  // namespace

// --- templates ----------------------------------------------------------------------------------

namespace {
// Guards g_templates. load() lets go of it while it parses and builds the trial copy, because that
// copy may call load() for a nested template and a std::mutex cannot be locked twice by one
// thread.
std::mutex g_templateMutex;
std::map<std::string, std::shared_ptr<const TemplateAsset>> g_templates;
const bool g_forgetOnReload = (Assets::addCache([] {
                                   std::lock_guard l(g_templateMutex);
                                   // Gives up the cache's share only: a Template that still holds
                                   // an asset keeps the old data until it is set again.
                                   g_templates.clear();
                               }),
                               true);
// Keys of the templates whose trial copy is being built. One found here is not tried again, so a
// template that contains itself runs into the depth limit of a single Builder instead of starting
// one trial inside another without end.
std::set<std::string> g_validating;
}  // namespace

TemplateAsset::TemplateAsset() : m_root(std::make_unique<nlohmann::json>()) {}
// Defined here because deleting the JSON value needs its full type, which the header only
// declares.
TemplateAsset::~TemplateAsset() = default;

std::shared_ptr<const TemplateAsset> TemplateAsset::load(const std::string& name) {
    if (!Assets::isSafeName(name)) throw LoadError("refused template name \"" + name + "\"");
    // The asset root is part of the key, so the same name under another root is a separate entry.
    const std::string key = (Assets::root() / ("templates/" + name + ".json")).string();
    {
        std::lock_guard lock(g_templateMutex);
        if (auto it = g_templates.find(key); it != g_templates.end()) return it->second;
    }
    auto asset = std::make_shared<TemplateAsset>();
    asset->name = name;
    asset->file = "assets/templates/" + name + ".json";
    auto text = Assets::tryReadText("templates/" + name + ".json");
    if (!text) throw LoadError(asset->file + ": no such template");
    asset->root() = SceneLoader::parseJson(*text, asset->file);
    if (!asset->root().is_object()) throw LoadError(asset->file + ": /: expected one object");
    // Check the whole template once, by building a copy and dropping it, so that an error in a
    // template fails the scene that names it rather than the first copy made while playing.
    SceneCheck* check = SceneCheck::active();
    // The check's list may already hold problems from elsewhere, so the counts before and after
    // are compared: 3 and 3 means that this load added none.
    const std::size_t problemsBefore = check ? check->count() : 0;
    // Without an engine nothing can be built, so the template is kept with `checked` false and its
    // copies have their keys tested each time.
    if (Engine* engine = Engine::currentOrNull(); engine && !g_validating.count(key)) {
        g_validating.insert(key);
        try {
            GameObject& probe = SceneLoader::buildTemplate(*engine, *asset, nullptr);
            if (check) check->applyRules({&probe}, asset->file);
            engine->discardSpawn({&probe});
            // Outside a check a fault would have thrown, so getting this far is enough.
            asset->checked = !check || check->count() == problemsBefore;
        } catch (...) {
            // The key is removed on failure too; if it stayed, the next load would skip the trial
            // and keep the faulty template.
            g_validating.erase(key);
            throw;
        }
        g_validating.erase(key);
    }
    // A template that a check found faults in is not kept: a later load must fail on them.
    if (check && check->count() != problemsBefore) return asset;
    std::lock_guard lock(g_templateMutex);
    // Assigns rather than inserts: when a component's field names its own template, the inner load
    // has already stored an untried asset under this key, and this one replaces it.
    g_templates[key] = asset;
    return asset;
}

// A null clears the reference. A name is loaded at once, so a template that is missing or faulty
// fails while the field is set, not when it is first copied.
void FieldTraits<Template>::read(const nlohmann::json& j, Template& v, LoadContext&) {
    if (j.is_null()) {
        v = Template();
        return;
    }
    if (!j.is_string()) throwExpected("a template name (text) or null", j);
    v = Template::named(j.get<std::string>());
}

}  // namespace tumblet
