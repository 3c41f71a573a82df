/*
 * Collects the problems of a scene by building it and dropping it again. run() puts a SceneCheck
 * on the stack, whose constructor makes it the active one; the scene loader finds it through
 * active() and adds lines to it where it would otherwise throw. The registered rules then look at
 * the built roots before they are discarded.
 */
#include "engine/assets/SceneCheck.h"

#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"

namespace tumblet {

SceneCheck::SceneCheck() : m_outer(s_active) { s_active = this; }
// Hands back to the check that was active before, so nested checks must end in reverse order.
SceneCheck::~SceneCheck() { s_active = m_outer; }

void SceneCheck::add(const std::string& problem) {
    if (m_seen.insert(problem).second) m_problems.push_back(problem);
}

namespace {
std::vector<SceneCheck::Rule>& rules() {
    // A static inside the function exists from its first use, so addRule works from another file's
    // static initialiser.
    static std::vector<SceneCheck::Rule> r;
    return r;
}
}  // namespace

void SceneCheck::addRule(Rule rule) { rules().push_back(std::move(rule)); }

void SceneCheck::applyRules(const std::vector<GameObject*>& roots, const std::string& file) {
    for (const Rule& rule : rules()) rule(roots, file, *this);
}

std::vector<std::string> SceneCheck::run(Engine& engine, const std::string& name) {
    if (!Assets::isSafeName(name)) throw LoadError("refused scene name \"" + name + "\"");
    if (!Assets::exists("scenes/" + name + ".json")) throw LoadError("assets/scenes/" + name + ".json: no such scene");
    SceneCheck check;
    try {
        const SceneFile file = SceneLoader::readScene(name);
        const std::vector<GameObject*> roots = SceneLoader::buildScene(engine, file);
        check.applyRules(roots, "assets/scenes/" + name + ".json");
        engine.discardSpawn(roots);
    } catch (const LoadError& e) { check.add(e.what()); } catch (const std::exception& e) {
        // Whatever else ends the build is listed too, never a crash of the check.
        check.add("assets/scenes/" + name + ".json: the scene cannot be built: " + e.what());
    }
    return check.m_problems;
}

}  // namespace tumblet
