#pragma once
// A behaviour that writes each hook it gets into a shared list, so that hook order is one comparison.

#include "engine/assets/Template.h"
#include "engine/core/Behaviour.h"
#include "engine/core/List.h"
#include "engine/reflect/Reflect.h"

#include <string>
#include <vector>

namespace tumblet::test {

class Probe : public Behaviour {
    TUMBLET_COMPONENT(Probe)
    static std::vector<std::string>& events();
    static inline Ref<Probe> instance;  // last created wins

    std::string label = "probe";
    Ref<GameObject> target;
    List<int> numbers;
    bool spawnOnUpdate = false;
    Template spawn;

    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;
    void onDisable() override;
    void onDestroy() override;

    void touchTarget();        // dereferences `target`
    void readNumber(int i);    // indexes `numbers`
    void mark(std::string s);  // records "label:mark:s"
    void ping();               // records "label:ping"
    Routine waitScaled(float seconds);
    Routine waitRealtime(float seconds);

private:
    void record(const std::string& what);
    bool m_spawned = false;
};

}  // namespace tumblet::test
