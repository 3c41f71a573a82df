/*
 * Keeps the reflection tables in one process-wide store and looks them up by class name or C++
 * type. A table knows its base only as a type index, which baseInfo() resolves through the
 * registry at each call, so a base may be registered after the classes derived from it. Field and
 * method searches follow that chain upwards, and the nearest class wins.
 */
#include "engine/core/TypeInfo.h"
#include "engine/core/RegisteredTypes.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace tumblet {
namespace {
struct Tables {
    std::deque<TypeInfo> infos;  // stable addresses
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
// Built at first use, so add() also works from static initializers, whatever order they run in.
Tables& tables() {
    static Tables t;
    return t;
}
}  // namespace

TypeInfo& TypeRegistry::add(std::string name, std::type_index type) {
    Tables& t = tables();
    TypeInfo& info = t.infos.emplace_back();
    info.name = name;
    info.type = type;
    // Registering a name or type again redirects the lookup to the newer table; the older one
    // stays in `infos`, and registeredTypes() still lists it.
    t.byName[name] = &info;
    t.byType[type] = &info;
    return info;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    Tables& t = tables();
    auto it = t.byName.find(std::string(name));
    return it == t.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) {
    Tables& t = tables();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> registeredTypes() {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo& info : tables().infos) out.push_back(&info);
    return out;
}

// Null both for a class without a base and for one whose base is not registered; the walks end
// there either way.
const TypeInfo* TypeInfo::baseInfo() const { return base ? TypeRegistry::find(*base) : nullptr; }

const FieldInfo* TypeInfo::findField(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->baseInfo())
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->baseInfo())
        for (const auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

bool TypeInfo::fieldRequired(const FieldInfo& field) const {
    if (!field.required) return false;
    // From this class up to the one that declares the field, a class may have made it optional.
    for (const TypeInfo* t = this; t; t = t->baseInfo()) {
        if (std::find(t->optionalFields.begin(), t->optionalFields.end(), field.name) != t->optionalFields.end()) return false;
        // Compares addresses, not names, because a derived class may declare a field of the same
        // name. Classes above the declaring one have no say.
        for (const auto& f : t->fields)
            if (&f == &field) return true;
    }
    return true;
}

std::vector<const FieldInfo*> TypeInfo::allFields() const {
    std::vector<const FieldInfo*> out;
    if (const TypeInfo* b = baseInfo()) out = b->allFields();
    for (const auto& f : fields) {
        bool overridden = false;
        for (auto& existing : out)
            if (existing->name == f.name) {
                // The derived field takes the base field's place: base a, b and derived b, c give
                // a, derived b, c.
                existing = &f;
                overridden = true;
            }
        if (!overridden) out.push_back(&f);
    }
    return out;
}

}  // namespace tumblet
