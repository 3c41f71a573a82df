#pragma once
// A scene object: a name, a tag, a layer, an active flag, a transform and components. Owned by the
// engine; everything else holds it through Ref<GameObject>.

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace tumblet {

class Transform;
class Engine;

class GameObject : public Object {
public:
    ~GameObject() override;

    const std::string& name() const override { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool compareTag(const std::string& tag) const { return m_tag == tag; }
    /// Layer 0..31 (used by physics masks). Values outside are clamped.
    int layer() const { return m_layer; }
    void setLayer(int layer);

    /// The object's own active flag, and whether it and every ancestor are active.
    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    /// Activates or deactivates the object; runs onEnable / onDisable of the affected components
    /// (onCreate first for components that never had it).
    void setActive(bool active);

    Transform& transform() const { return *m_transform; }

    /// Adds a component of class T (default-constructed) and, if the object is active, runs its
    /// onCreate and onEnable at once.
    template <typename T>
    T& addComponent() {
        auto c = std::make_unique<T>();
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    /// Adds a component created elsewhere (from a reflection factory).
    Component& attach(std::unique_ptr<Component> component);

    /// The first component that is a T (enabled or not), or nullptr.
    template <typename T>
    T* getComponent() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyPending) return t;
        return nullptr;
    }
    /// Every component that is a T on this object.
    template <typename T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyPending) out.push_back(t);
        return out;
    }
    /// Components that are a T on this object and its descendants, depth first; inactive objects
    /// only when includeInactive.
    template <typename T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren(includeInactive, [&](Component* c) {
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        });
        return out;
    }
    template <typename T>
    T* getComponentInChildren(bool includeInactive = false) const {
        auto all = getComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    /// The components in the order they were added, the transform first (a list whose memory
    /// comes from the engine's block pool).
    using ComponentList = std::vector<std::unique_ptr<Component>, detail::PoolAllocator<std::unique_ptr<Component>>>;
    const ComponentList& components() const { return m_components; }

    /// Order of creation in this run; later-created objects compare greater.
    std::uint64_t creationIndex() const { return m_creationIndex; }
    /// Kept across scene loads (see Engine::keep).
    bool kept() const { return m_kept; }

private:
    friend class Engine;
    friend class Transform;
    GameObject(Engine& engine, std::string name);
    template <typename F>
    void collectInChildren(bool includeInactive, F&& f) const {
        forEachInChildren(includeInactive, [&](const GameObject& g) {
            for (const auto& c : g.m_components)
                if (!c->m_destroyPending) f(c.get());
        });
    }
    template <typename F>
    void forEachInChildren(bool includeInactive, F&& f) const;
    void refreshActive(bool parentActive);

    Engine* m_engine;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;  // becomes true when the engine activates the object
    bool m_kept = false;
    bool m_destroyPending = false;
    bool m_spawning = true;  // hooks wait until the engine finishes creating the object
    std::uint64_t m_creationIndex = 0;
    Transform* m_transform = nullptr;
    ComponentList m_components;
};

}  // namespace tumblet

#include "engine/core/Transform.h"

namespace tumblet {
template <typename F>
void GameObject::forEachInChildren(bool includeInactive, F&& f) const {
    if (!includeInactive && !m_activeInHierarchy) return;
    f(*this);
    for (Transform* child : m_transform->children()) child->gameObject().forEachInChildren(includeInactive, f);
}
}  // namespace tumblet
