/*
 * Makes an object join a character's follower list on trigger contact and then chase a point
 * beside the entry ahead of it. Contact stores the character and its facing scale, and from then
 * on each physics step looks up this object's place in the list by id and derives the reference
 * object and offsets from it. Places are recomputed every step, so the chain closes up by itself
 * when an entry is destroyed. Ids must be unique among live followers, because both joining and
 * the place lookup compare ids, not objects.
 */
#include "game/topdown/GensuiPlayerManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/GameTools.h"
#include "game/platformer/hero/PlayerWeibaManager.h"
#include "game/topdown/PlayerPmManager.h"

#include <vector>

using namespace tumblet;

TUMBLET_REFLECT(GensuiPlayerManager) {
    t.base<Mono>();
    t.field("gensui", &GensuiPlayerManager::gensui);
    t.field("speed", &GensuiPlayerManager::speed);
    t.field("tiaozhengX", &GensuiPlayerManager::tiaozhengX);
    t.field("tiaozhengY", &GensuiPlayerManager::tiaozhengY);
    t.field("id", &GensuiPlayerManager::id);
    t.field("playerSc", &GensuiPlayerManager::playerSc);
    t.readOnly("juli", [](const GensuiPlayerManager& g) { return g.juli; });
    t.method("selectMyPos", &GensuiPlayerManager::selectMyPos);
    t.method("suoxiao", &GensuiPlayerManager::suoxiao);
    t.method("suoxiaoXc", &GensuiPlayerManager::suoxiaoXc);
}

namespace {

/// The live followers of a list, in list order (destroyed entries are skipped).
std::vector<GameObject*> liveFollowers(const PlayerWeibaManager& weiba) {
    std::vector<GameObject*> out;
    for (const Ref<GameObject>& entry : weiba.weibaList)
        if (entry) out.push_back(entry.get());
    return out;
}

// Throws instead of returning false, so an object without this component in the list stops the
// lookup with an error naming that object.
bool hasId(GameObject& follower, int id) {
    auto* g = follower.getComponent<GensuiPlayerManager>();
    if (!g) throw NullReferenceError("follower \"" + follower.name() + "\" has no GensuiPlayerManager");
    return g->id == id;
}

}  // namespace

void GensuiPlayerManager::onCreate() {
    Mono::onCreate();
    instance = Ref<GensuiPlayerManager>(this);
}

void GensuiPlayerManager::onStart() {
    Mono::onStart();
    // Two followers with one id would count as one and the second could never join: draw again
    // while a live follower holds the id.
    const auto others = Engine::current().findObjectsOfType<GensuiPlayerManager>();
    // Only followers that have started are compared, since the others have not drawn their id yet;
    // each of them checks against this one when its own turn comes.
    auto taken = [&](int candidate) {
        for (const GensuiPlayerManager* g : others)
            if (g != this && g->started() && g->id == candidate) return true;
        return false;
    };
    do id = Random::range(0, 10000);
    while (taken(id));
}

void GensuiPlayerManager::onTriggerEnter(Collider2D& other) {
    Mono::onTriggerEnter(other);
    GameObject& hero = other.gameObject();
    if (hero.tag() != "Player") return;
    // The character and its scale are stored before the duplicate check, so touching the character
    // again refreshes both without adding a second entry. An object tagged "Player" must carry
    // both a PlayerPmManager and a PlayerWeibaManager.
    gensui = Ref<GameObject>(&hero);
    Ref<PlayerPmManager> mover(hero.getComponent<PlayerPmManager>());
    playerSc = mover->sc;
    Ref<PlayerWeibaManager> weiba(hero.getComponent<PlayerWeibaManager>());
    for (GameObject* follower : liveFollowers(*weiba))
        if (hasId(*follower, id)) return;
    weiba->weibaList.add(Ref<GameObject>(&gameObject()));
    weiba->shezhiTuowei();
}

// The index counts live entries only, so it can be used with a fresh liveFollowers list but not
// directly with weibaList, which may still hold destroyed entries. A result of 0 means either
// first or absent.
int GensuiPlayerManager::selectMyPos(Ref<GameObject> go) {
    Ref<PlayerWeibaManager> weiba(go->getComponent<PlayerWeibaManager>());
    const auto live = liveFollowers(*weiba);
    for (std::size_t i = 0; i < live.size(); ++i)
        if (hasId(*live[i], id)) return static_cast<int>(i);
    return 0;
}

void GensuiPlayerManager::onFixedUpdate() {
    Mono::onFixedUpdate();
    if (!gensui) return;
    GameObject& hero = *gensui;
    const int p = selectMyPos(gensui);
    Transform* reference = &hero.transform();
    if (p == 0) {
        tiaozhengX = 1;
        tiaozhengY = 0;
    } else {
        // The index p - 1 is valid because p came from the same live list earlier in this step and
        // is above 0 here.
        reference = &liveFollowers(*Ref<PlayerWeibaManager>(hero.getComponent<PlayerWeibaManager>()))[p - 1]->transform();
        tiaozhengX = static_cast<float>(p) + 0.3f;
        tiaozhengY = -1;
    }
    const Vec3 ref = reference->position();
    const float s = hero.transform().localScale().x;
    float targetX;
    // The exact float comparison relies on PlayerPmManager writing precisely sc or -sc into the
    // character's x scale. At any other scale the follower stays where it is for this step.
    if (s == playerSc) targetX = ref.x - tiaozhengX;
    else if (s == -playerSc) targetX = ref.x + tiaozhengX;
    else return;
    // For place 0 the target is level with the character and 1 unit behind it. For place 2 the
    // offsets are 2.3 and -1, so the target lies 2.3 behind the follower ahead and 1 - 0.9 = 0.1
    // above it.
    const float targetY = p == 0 ? ref.y - tiaozhengY : ref.y - tiaozhengY - 0.9f;
    GameTools::instances().moveTigger2(gameObject(), {targetX, targetY, 0}, speed, 0);
}

void GensuiPlayerManager::suoxiao() { startRoutine(suoxiaoXc(0.1f)); }

Routine GensuiPlayerManager::suoxiaoXc(float time) {
    // With juli at 0.1 the ten steps take 1 off the x scale in total, so a scale of 1 ends at
    // about 0. The y and z scales are kept.
    for (int i = 0; i < 10; ++i) {
        const Vec3 s = transform().localScale();
        transform().setLocalScale({s.x - juli, s.y, s.z});
        co_await WaitForSeconds{time};
    }
}
