// The level author's check of monsters: a monster that no detection area binds never chases, and
// nothing at load time would say so. Registered with the scene check, it looks at every scene and
// template the check builds.

#include "engine/assets/Dump.h"
#include "engine/assets/SceneCheck.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/platformer/monsters/GuaiwuJiance.h"
#include "game/platformer/monsters/GuaiwuJilei.h"

#include <functional>
#include <set>
#include <vector>

using namespace tumblet;

namespace {

void collect(GameObject& g, std::vector<GuaiwuJilei*>& monsters, std::set<const GuaiwuJilei*>& bound) {
    for (GuaiwuJilei* m : g.getComponents<GuaiwuJilei>()) monsters.push_back(m);
    for (GuaiwuJiance* area : g.getComponents<GuaiwuJiance>())
        if (area->binding) bound.insert(area->binding.get());
    for (Transform* child : g.transform().children()) collect(child->gameObject(), monsters, bound);
}

const bool kRegistered = [] {
    SceneCheck::addRule([](const std::vector<GameObject*>& roots, const std::string& file, SceneCheck& check) {
        std::vector<GuaiwuJilei*> monsters;
        std::set<const GuaiwuJilei*> bound;
        for (GameObject* root : roots) collect(*root, monsters, bound);
        for (const GuaiwuJilei* m : monsters)
            if (!bound.count(m))
                check.add(file + ": " + SceneDump::pathOf(m->gameObject()) +
                          ": the monster is bound by no GuaiwuJiance, so it never chases");
    });
    return true;
}();

}  // namespace
