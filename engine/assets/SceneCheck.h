#pragma once
// A level author's check of a scene file: loads the scene without running it (no hook runs) and
// lists, one line each, what would go wrong while playing: every reference field that its class
// marks as required (TypeBuilder::required) left empty, every template, sprite, audio clip,
// animation controller and map name that does not resolve, and every other field value that does
// not fit. The templates the scene names are checked the same way. The launcher's --check-scene
// prints the list.
//
// While a check runs, the scene loader goes on past a field's fault (the field keeps its default),
// an unknown class or field, and a template that does not load, so one run lists them all; faults
// of the file's shape (malformed JSON, an object that is not an object) end it with that one line.
// Asset field readers take part by throwing FieldError or LoadError for a name that does not
// resolve, as they do in a normal load.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tumblet {

class Engine;
class GameObject;

class SceneCheck {
public:
    /// The problems of scene `name` ("assets/scenes/x.json: /objects/2/components/0/box: ..."):
    /// unknown classes, fields and templates first, then field values, each in file order; empty
    /// when there are none. Throws LoadError when there is no such scene or the
    /// name is refused. Builds with `engine` and drops what it built without running a hook.
    static std::vector<std::string> run(Engine& engine, const std::string& name);

    /// The check in progress (the scene loader reports to it), or nullptr.
    static SceneCheck* active() { return s_active; }
    /// Adds a problem line (a line already listed is not listed again).
    void add(const std::string& problem);

    /// A rule over a whole built tree, for what no single field can tell (a monster that no
    /// detection area binds): called with the roots built from `file` (a scene's objects, or one
    /// template's copy) before they are dropped; it adds a line for each problem it finds.
    using Rule = std::function<void(const std::vector<GameObject*>& roots, const std::string& file, SceneCheck& check)>;
    /// Registers a rule for every later check (game code, from a static initialiser).
    static void addRule(Rule rule);
    /// Runs every registered rule over `roots` (the loader calls it for each template it checks).
    void applyRules(const std::vector<GameObject*>& roots, const std::string& file);
    std::size_t count() const { return m_problems.size(); }

private:
    SceneCheck();
    ~SceneCheck();
    SceneCheck(const SceneCheck&) = delete;
    SceneCheck& operator=(const SceneCheck&) = delete;

    static inline SceneCheck* s_active = nullptr;
    SceneCheck* m_outer = nullptr;
    std::vector<std::string> m_problems;
    std::set<std::string> m_seen;
};

}  // namespace tumblet
