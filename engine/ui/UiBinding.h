#pragma once
// A UI binding: a method called by name on a component of an object of the same file, with an
// optional argument of any field kind. Scene files write it as
//   {"target": "Path/To/Object", "component": "Class", "method": "name", "argument": value}
// and it is resolved at load through the reflection tables: an unknown object, component or method,
// or an argument that does not fit, fails the load with the file and the place. "component":
// "GameObject" with "method": "setActive" (a boolean argument) switches the target object.

#include "engine/core/Object.h"
#include "engine/reflect/FieldTraits.h"

#include <any>
#include <memory>
#include <string>

namespace tumblet {

class Component;
class GameObject;

struct UiBinding {
    Ref<GameObject> object;
    Ref<Component> target;  ///< empty for the "GameObject" pseudo-component
    std::string component;
    std::string method;
    std::any argument;
    /// The argument as written, for dumps; null when the file gives none. Behind a pointer so that
    /// this header needs only the forward declaration of the JSON library.
    std::shared_ptr<const nlohmann::json> argumentJson;

    /// Calls the method through the dispatcher (a fault is one log line). A destroyed target is
    /// skipped with one log line.
    void invoke(const char* hook) const;
};

template <>
struct FieldTraits<UiBinding> {
    static void read(const nlohmann::json& j, UiBinding& v, LoadContext& ctx);
    static void write(const UiBinding& v, DumpContext& ctx, nlohmann::json& out);
};

}  // namespace tumblet
