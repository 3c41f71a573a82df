#pragma once
// A behaviour that writes every contact and tap hook it gets into one shared list, with the physics
// step it came in, and may run a test's action from inside a hook.

#include "engine/core/Behaviour.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/reflect/Reflect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tumblet::test {

struct ContactRecord {
    std::string self, kind, other;  // kind: enter, stay, exit, collide, tap, destroy
    std::uint64_t step = 0;
};

class ContactRecorder : public Behaviour {
    TUMBLET_COMPONENT(ContactRecorder)
    static std::vector<ContactRecord>& records();
    /// "kind:other" of every record of `self`, in order; stays are left out when `withStays` is false.
    static std::vector<std::string> of(const std::string& self, bool withStays = true);
    static int count(const std::string& self, const std::string& kind);

    /// Runs inside onTriggerEnter (after recording), for tests that change the world from a hook.
    std::function<void(Collider2D& other)> whenEntered;

    void onTriggerEnter(Collider2D& other) override;
    void onTriggerStay(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;
    void onCollisionEnter(Collision2D& collision) override;
    void onTap() override;
    void onDestroy() override;

    Collision2D lastCollision;

private:
    void record(const char* kind, const std::string& other);
};

}  // namespace tumblet::test
