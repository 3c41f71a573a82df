/*
 * Forwards each call to the input state of whichever engine is current at that moment; nothing is
 * stored here.
 */
#include "engine/input/Input.h"

#include "engine/core/Engine.h"

namespace tumblet {

bool Input::getKey(Key k) { return Engine::current().input().key(k); }
bool Input::getKeyDown(Key k) { return Engine::current().input().keyDown(k); }
bool Input::getKeyUp(Key k) { return Engine::current().input().keyUp(k); }
// Button 0 is the only one there is; for other numbers the && stops before the current engine is
// even looked up.
bool Input::getMouseButton(int b) { return b == 0 && Engine::current().input().pointerHeld(); }
bool Input::getMouseButtonDown(int b) { return b == 0 && Engine::current().input().pointerDown(); }
bool Input::getMouseButtonUp(int b) { return b == 0 && Engine::current().input().pointerUp(); }
Vec3 Input::mousePosition() { return Vec3(Engine::current().input().pointerPosition(), 0); }
float Input::getAxisRaw(std::string_view axis) { return Engine::current().input().axisRaw(axis); }

}  // namespace tumblet
