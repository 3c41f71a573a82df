#pragma once
// A component is a piece of a scene object: a transform, a collider, a label or a behaviour of the
// game. The engine owns it through its scene object and calls its lifecycle hooks through the
// dispatcher (Engine::dispatch), so a fault inside one hook is one log line.

#include "engine/core/Object.h"

#include <string>

namespace tumblet {

class Behaviour;
class GameObject;
class Transform;
struct TypeInfo;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;
    const std::string& name() const override;
    const std::string& tag() const;
    bool compareTag(const std::string& tag) const;

    /// Enabled flag of the component itself; hooks and engine services run only while the component
    /// is enabled and its object is active in the hierarchy. Default: true.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    /// Enabled and the object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// The reflection table of the component's class (name, fields, methods), or nullptr.
    const TypeInfo* typeInfo() const;
    /// The registered class name ("BoxPlayer"), or the C++ name when the class is not registered.
    std::string typeName() const;

    /// Lifecycle hooks, each called by the engine only through the dispatcher.
    /// Once, when the object is first active in the hierarchy (at once for objects created active).
    virtual void onCreate() {}
    /// Each time the component becomes enabled and active (after onCreate the first time).
    virtual void onEnable() {}
    /// Each time the component stops being enabled and active, and before onDestroy.
    virtual void onDisable() {}
    /// Once, when the component or its object is destroyed (only if onCreate ran).
    virtual void onDestroy() {}

    bool created() const { return m_created; }

    /// This component as a behaviour, or nullptr. A flag set when a behaviour is made: the engine
    /// asks this of every component it attaches, enables and disables, and a dynamic_cast (which
    /// compares class names) costs more than the rest of that work.
    Behaviour* asBehaviour();

protected:
    Component() = default;
    /// For Behaviour: marks the component as one.
    explicit Component(bool isBehaviour) : m_isBehaviour(isBehaviour) {}
    /// The object's layer changed (GameObject::setLayer), for components that keep a copy of it
    /// where it is read often. Not a hook of the game: called directly, not through the dispatcher.
    virtual void layerChanged() {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_created = false;
    bool m_live = false;  // between onEnable and onDisable
    bool m_destroyPending = false;
    bool m_isBehaviour = false;
};

}  // namespace tumblet
