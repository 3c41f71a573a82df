#pragma once
// Pointer events of the UI. A press goes to the topmost UI element under the pointer that can take
// it: the first object, from the graphic hit upwards, that has a pointer handler. Drag and release go
// to the element that got the press (pointer capture), wherever the pointer is then; a click follows
// a release over the same element that got the press. Every pointer (the mouse, each finger) has
// its own press and capture, so one element may hold several presses at once: events carry the
// pointer's id.
//
// A behaviour takes the events by deriving from PointerHandler as well:
//   class Knob : public Behaviour, public PointerHandler {
//       void onDrag(const PointerEventData& e) override { ... }
//   };
// Scene files bind press and release to methods by name with PointerBindings.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"
#include "engine/reflect/Reflect.h"
#include "engine/ui/UiBinding.h"

#include <vector>

namespace tumblet {

class GameObject;

struct PointerEventData {
    Vec2 position;                  ///< screen pixels, origin lower left
    Vec2 pressPosition;             ///< where the press began
    Vec2 delta;                     ///< movement since the last event of this press
    GameObject* pressed = nullptr;  ///< the element that got the press
    int pointerId = kMousePointer;  ///< which pointer: kMousePointer, or finger 0, 1, ...
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    /// The press began over this element.
    virtual void onPointerDown(const PointerEventData&) {}
    /// The pointer moved while this element holds the press.
    virtual void onDrag(const PointerEventData&) {}
    /// The press that this element got ended (wherever the pointer is).
    virtual void onPointerUp(const PointerEventData&) {}
    /// The press ended over the element that got it.
    virtual void onPointerClick(const PointerEventData&) {}
};

/// Press and release bound to methods by name from a scene file:
///   {"type": "PointerBindings", "onPress": [binding...], "onRelease": [binding...]}
/// With several fingers on the element, "onPress" runs when the first lands and "onRelease" when
/// the last lifts, so the bindings read as the element being held.
class PointerBindings : public Component, public PointerHandler {
    TUMBLET_COMPONENT(PointerBindings)

    std::vector<UiBinding> onPress;
    std::vector<UiBinding> onRelease;

    void onPointerDown(const PointerEventData&) override;
    void onPointerUp(const PointerEventData&) override;
    void onDisable() override { m_pointers.clear(); }

private:
    std::vector<int> m_pointers;  // pointers holding the element
};

}  // namespace tumblet
