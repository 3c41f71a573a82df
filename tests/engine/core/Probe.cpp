/*
 * Turns hook calls, method calls and routine steps into "label:what" lines in one process-wide
 * list, which tests clear and compare. The reflection block at the end makes the fields and
 * methods reachable by name, so scene files can fill a probe and tests can call it through invoke
 * or callMethod.
 */
#include "Probe.h"

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet::test {

std::vector<std::string>& Probe::events() {
    // Built on first use and shared by all probes, so events stay until a test clears them.
    static std::vector<std::string> e;
    return e;
}

void Probe::record(const std::string& what) { events().push_back(label + ":" + what); }

void Probe::onCreate() {
    instance = Ref<Probe>(this);
    record("create");
}
void Probe::onEnable() { record("enable"); }
void Probe::onStart() { record("start"); }
void Probe::onUpdate() {
    record("update");
    if (spawnOnUpdate && !m_spawned) {
        // Set before the copy is made; each probe spawns at most once.
        m_spawned = true;
        instantiate(spawn, Vec3{1, 2, 0});
    }
}
void Probe::onFixedUpdate() { record("fixed"); }
void Probe::onDisable() { record("disable"); }
void Probe::onDestroy() { record("destroy"); }

// With an empty target the dereference throws before record() runs, so a fault leaves no event.
// readNumber behaves the same for a bad index.
void Probe::touchTarget() { record("touched " + target->name()); }
void Probe::readNumber(int i) { record("number " + std::to_string(numbers[i])); }
void Probe::mark(std::string s) { record("mark:" + s); }
void Probe::ping() { record("ping"); }

Routine Probe::waitScaled(float seconds) {
    record("wait-begin");
    co_await WaitForSeconds{seconds};
    record("wait-end");
}

Routine Probe::waitRealtime(float seconds) {
    record("rt-begin");
    co_await WaitForSecondsRealtime{seconds};
    record("rt-end");
}

TUMBLET_REFLECT(Probe) {
    t.field("label", &Probe::label);
    t.field("target", &Probe::target);
    t.field("numbers", &Probe::numbers);
    t.field("spawnOnUpdate", &Probe::spawnOnUpdate);
    t.field("spawn", &Probe::spawn);
    t.method("touchTarget", &Probe::touchTarget);
    t.method("readNumber", &Probe::readNumber);
    t.method("mark", &Probe::mark);
    t.method("ping", &Probe::ping);
    t.method("waitScaled", &Probe::waitScaled);
    t.method("waitRealtime", &Probe::waitRealtime);
}

}  // namespace tumblet::test
