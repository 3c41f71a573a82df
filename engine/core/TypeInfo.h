#pragma once
// The reflection table of a component class, and the registry that finds a table by class name or
// by C++ type. The engine reads a class's frame hooks and methods here; the tables are filled by the
// reflection layer (TUMBLET_COMPONENT in engine/reflect/Reflect.h, TypeBuilder and TUMBLET_REFLECT
// in engine/reflect/TypeBuilder.h), which also gives the field functions below their meaning.

#include "engine/core/FrameHook.h"
#include "engine/core/Routine.h"

#include <nlohmann/json_fwd.hpp>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace tumblet {

class Component;
class LoadContext;
class DumpContext;

struct FieldInfo {
    std::string name;
    /// Sets the field from a scene-file value; throws FieldError.
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
    /// Sets `out` to the field's value for a dump.
    std::function<void(const Component&, DumpContext&, nlohmann::json& out)> write;
    /// Whether the value is left empty (a null reference or asset, an empty list or text, a list
    /// with an empty item); unset for kinds that cannot be empty (numbers, vectors, ...).
    std::function<bool(const Component&)> isEmpty;
    /// The level author must set it: `tumblet --check-scene` lists it when left empty.
    bool required = false;
    /// How a map editor shows the field: "bool", "int", "float", "string", "color", "file" (an
    /// asset named by its path), "object" (a reference), "enum" (`enumType` with `enumValues`),
    /// "json" (vectors, lists and other values written as JSON text), or "" for a value that
    /// files cannot set.
    std::string editorType;
    std::string enumType;
    std::vector<std::pair<std::string, long long>> enumValues;  ///< names and numbers
};

struct MethodInfo {
    std::string name;
    bool hasArgument = false;
    /// Calls the method; returns the routine when the method is a timed routine, else an empty one.
    /// Throws InvalidCastError when the argument does not fit.
    std::function<Routine(Component&, const std::any&)> invoke;
    /// Turns a scene-file value into the argument (UI bindings); throws FieldError.
    std::function<std::any(const nlohmann::json&, LoadContext&)> parseArgument;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::optional<std::type_index> base;
    std::function<std::unique_ptr<Component>()> factory;  // empty for abstract classes
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    /// FrameHook bits of the hooks the class overrides (all for classes that are not behaviours).
    std::uint8_t frameHooks = kAllFrameHooks;
    /// Names of required fields of a base class that this class does not need set (TypeBuilder::optional).
    std::vector<std::string> optionalFields;

    /// Field or method by name, this class first, then its bases.
    const FieldInfo* findField(std::string_view name) const;
    const MethodInfo* findMethod(std::string_view name) const;
    /// Every field, bases first, in declaration order.
    std::vector<const FieldInfo*> allFields() const;
    /// Whether the level author must set `field` (one of allFields()) on this class.
    bool fieldRequired(const FieldInfo& field) const;
    const TypeInfo* baseInfo() const;
};

class TypeRegistry {
public:
    static TypeInfo& add(std::string name, std::type_index type);
    static const TypeInfo* find(std::string_view name);
    static const TypeInfo* find(std::type_index type);
    static const TypeInfo* find(const std::type_info& type) { return find(std::type_index(type)); }
};

}  // namespace tumblet
