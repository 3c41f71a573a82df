/*
 * Writes the scripts' hook records, and the steps of routines that span several frames, to the
 * event list shared with Probe.
 */
#include "HookScript.h"

#include "Probe.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

namespace tumblet::test {

void HookScript::record(const std::string& what) {
    if (m_label.empty()) m_label = name();
    Probe::events().push_back(m_label + ":" + what);
}

Routine HookScript::twoSteps(Action step) {
    record("routine-begin");
    co_await NextFrame{};
    record("routine-step");
    // An empty step is skipped, because calling an empty std::function throws.
    if (step) step(*this);
    record("routine-after-step");
    co_await NextFrame{};
    record("routine-end");
}

Routine HookScript::everyFrame(int count) {
    for (int i = 0; i < count; ++i) {
        record("tick");
        co_await NextFrame{};
    }
}

TUMBLET_REFLECT(HookScript) {}

}  // namespace tumblet::test
