#pragma once
// The hooks the engine looks up by class, as bits: which per-frame hooks a behaviour class really
// overrides (TypeInfo::frameHooks), so that the engine calls only those and sends taps only to
// behaviours with onTap. Apart from TypeInfo so that a component header can say its class's hooks
// without the rest of the class table.

#include <cstdint>

namespace tumblet {

enum FrameHook : std::uint8_t { kHookUpdate = 1, kHookFixedUpdate = 2, kHookLateUpdate = 4, kHookTap = 8, kAllFrameHooks = 15 };

}  // namespace tumblet
