#pragma once
// A behaviour whose hooks run functions that the test sets, so that one test can make a hook
// load a scene, re-parent, spawn or destroy in the middle of the frame. Each hook it gets is also
// written to Probe::events() as "<name>:<hook>".

#include "engine/core/Behaviour.h"
#include "engine/reflect/Reflect.h"
#include "engine/ui/PointerEvents.h"

#include <functional>
#include <string>

namespace tumblet::test {

class HookScript : public Behaviour, public PointerHandler {
    TUMBLET_COMPONENT(HookScript)
    using Action = std::function<void(HookScript&)>;
    Action update, fixedUpdate, lateUpdate, destroyed, disabled, pointerUp;

    /// A routine that records its steps and runs `step` after its first wait.
    Routine twoSteps(Action step);
    /// A routine that records each frame it runs, for `count` frames.
    Routine everyFrame(int count);

    void onCreate() override { record("create"); }
    void onEnable() override { record("enable"); }
    void onStart() override { record("start"); }
    void onUpdate() override { run("update", update); }
    void onFixedUpdate() override { run("fixed", fixedUpdate); }
    void onLateUpdate() override { run("late", lateUpdate); }
    void onDisable() override { run("disable", disabled); }
    void onDestroy() override { run("destroy", destroyed); }
    void onPointerUp(const PointerEventData&) override { run("up", pointerUp); }

    void record(const std::string& what);

private:
    void run(const char* hook, const Action& action) {
        record(hook);
        if (action) action(*this);
    }
    std::string m_label;  // copied from the object's name at creation, so records read the behaviour's own memory
};

}  // namespace tumblet::test
