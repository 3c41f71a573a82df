/*
 * Passes changes of layer and active state on to components and child objects. Each object keeps
 * its own flag apart from the effective one, which also depends on its ancestors, and the engine
 * is told only when the effective one changes.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"

#include <algorithm>

namespace tumblet {

GameObject::GameObject(Engine& engine, std::string name) : m_engine(&engine), m_name(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
    const int l = std::clamp(layer, 0, 31);
    if (l == m_layer) return;
    m_layer = l;
    for (const auto& c : m_components) c->layerChanged();
}

void GameObject::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    Transform* p = m_transform->parent();
    refreshActive(!p || p->gameObject().activeInHierarchy());
}

void GameObject::refreshActive(bool parentActive) {
    if (m_spawning || m_destroyPending) return;
    const bool now = parentActive && m_activeSelf;
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    if (now) m_engine->activate(*this);
    else m_engine->deactivate(*this);
    // Walks a copy, since hooks run by the activation may change the list of children. The member
    // is passed instead of the local so that a change made by such a hook counts.
    const std::vector<Transform*> children = m_transform->children();
    for (Transform* c : children)
        if (!c->isDestroyed()) c->gameObject().refreshActive(m_activeInHierarchy);
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.m_gameObject = this;
    m_components.push_back(std::move(component));
    m_engine->componentAttached(c);
    return c;
}

}  // namespace tumblet
