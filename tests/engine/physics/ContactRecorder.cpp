/*
 * Each hook funnels into record(), which appends to one static list shared by all recorders; of()
 * and count() then filter that list by object name. It outlives any single engine, so it must be
 * cleared between tests.
 */
#include "ContactRecorder.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet::test {

TUMBLET_REFLECT(ContactRecorder) {}

std::vector<ContactRecord>& ContactRecorder::records() {
    static std::vector<ContactRecord> r;
    return r;
}

// A record with an empty `other` yields the bare kind: "enter" with "Ball" gives "enter:Ball", a
// tap just "tap".
std::vector<std::string> ContactRecorder::of(const std::string& self, bool withStays) {
    std::vector<std::string> out;
    for (const auto& r : records())
        if (r.self == self && (withStays || r.kind != "stay")) out.push_back(r.other.empty() ? r.kind : r.kind + ":" + r.other);
    return out;
}

int ContactRecorder::count(const std::string& self, const std::string& kind) {
    int n = 0;
    for (const auto& r : records()) n += r.self == self && r.kind == kind;
    return n;
}

void ContactRecorder::record(const char* kind, const std::string& other) {
    const auto* world = Engine::current().findModule<PhysicsWorld>();
    // The step is 0 when the engine has no PhysicsWorld.
    records().push_back({gameObject().name(), kind, other, world ? world->stepCount() : 0});
}

void ContactRecorder::onTriggerEnter(Collider2D& other) {
    // Recorded before the callback runs, so records caused by its changes come later in the list.
    record("enter", other.name());
    if (whenEntered) whenEntered(other);
}
void ContactRecorder::onTriggerStay(Collider2D& other) { record("stay", other.name()); }
void ContactRecorder::onTriggerExit(Collider2D& other) { record("exit", other.name()); }
void ContactRecorder::onCollisionEnter(Collision2D& collision) {
    // Each new collision overwrites the last.
    lastCollision = collision;
    record("collide", collision.collider->name());
}
void ContactRecorder::onTap() { record("tap", ""); }
void ContactRecorder::onDestroy() { record("destroy", ""); }

}  // namespace tumblet::test
