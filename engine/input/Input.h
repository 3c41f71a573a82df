#pragma once
// The static Input facade that behaviours read. The state itself
// (keys, pointers, axes of this frame) is the engine's: engine/core/InputState.h.

#include "engine/core/InputState.h"
#include "engine/core/Math.h"

#include <string_view>

namespace tumblet {

/// Static view of the current engine's input, as behaviours read it.
class Input {
public:
    static bool getKey(Key k);
    static bool getKeyDown(Key k);
    static bool getKeyUp(Key k);
    /// Button 0 is the primary pointer (left mouse button or the first finger down).
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);
    /// Screen pixels, origin lower left, z 0.
    static Vec3 mousePosition();
    static float getAxisRaw(std::string_view axis);
};

}  // namespace tumblet
