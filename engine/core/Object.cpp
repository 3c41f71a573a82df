/*
 * Ends an object's life so that its handles read null, and turns mangled type names into readable
 * ones.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace tumblet {

Object::Object() = default;

Object::~Object() {
    m_destroyed = true;
    // After markDestroyed the pointer is already null, so one death is not counted twice.
    if (m_life && m_life->object) detail::lifeEnded(*m_life);
}

namespace detail {
std::atomic<std::uint64_t> lifeEnds{0};

std::string prettyTypeName(const std::type_info& t) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : t.name();
    std::free(demangled);
    if (name.rfind("tumblet::", 0) == 0) name.erase(0, 9);
    return name;
}
}  // namespace detail

}  // namespace tumblet
