/*
 * Answers questions about a component from its scene object and the type registry, and reports
 * enabled changes to the engine.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeInfo.h"

namespace tumblet {

Component::~Component() = default;

Transform& Component::transform() const { return m_gameObject->transform(); }
const std::string& Component::name() const { return m_gameObject->name(); }
const std::string& Component::tag() const { return m_gameObject->tag(); }
bool Component::compareTag(const std::string& t) const { return m_gameObject->tag() == t; }

void Component::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // The flag is already stored, since the engine reads it to choose between enabling and
    // disabling. Unattached or dying components change only the flag.
    if (m_gameObject && !m_destroyPending) Engine::current().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && !m_destroyPending && m_gameObject && m_gameObject->activeInHierarchy();
}

// typeid on the dereferenced object yields its most derived class, not Component.
const TypeInfo* Component::typeInfo() const { return TypeRegistry::find(typeid(*this)); }

std::string Component::typeName() const {
    if (const TypeInfo* t = typeInfo()) return t->name;
    return detail::prettyTypeName(typeid(*this));
}

}  // namespace tumblet
