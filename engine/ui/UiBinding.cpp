/*
 * Loads, saves and calls methods that a scene file binds by name. read() checks the names and
 * turns them into references, so that a wrong name fails at load and not at the call. invoke()
 * follows those references and uses the names to choose the GameObject case and to word its log
 * lines. write() puts back the argument as it was read, since the parsed one is held in a
 * std::any.
 */
#include "engine/ui/UiBinding.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeBuilder.h"

#include <nlohmann/json.hpp>

namespace tumblet {
namespace {

// Walks up the base types, so a binding may name a base class of the component.
bool isA(const Component& c, const std::string& className) {
    for (const TypeInfo* t = c.typeInfo(); t; t = t->baseInfo())
        if (t->name == className) return true;
    return false;
}

std::string textKey(const nlohmann::json& j, const char* key) {
    if (!j.contains(key)) throw FieldError(std::string("a binding needs \"") + key + "\"");
    if (!j[key].is_string())
        throw FieldError(std::string("\"") + key + "\" of a binding: expected a text, found " + describeJson(j[key]));
    return j[key].get<std::string>();
}

}  // namespace

void FieldTraits<UiBinding>::read(const nlohmann::json& j, UiBinding& v, LoadContext& ctx) {
    if (!j.is_object()) throwExpected("a binding {\"target\", \"component\", \"method\", \"argument\"}", j);
    // Keys that begin with "_" are let through and ignored; any other unknown key is an error,
    // which catches misspellings.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "argument" &&
            !it.key().starts_with("_"))
            throw FieldError("unknown key \"" + it.key() + "\" in a binding");
    const std::string path = textKey(j, "target");
    // Clears what an earlier read left, so that an old target or argument does not survive in a
    // binding that sets none.
    v = UiBinding{};
    v.component = textKey(j, "component");
    v.method = textKey(j, "method");
    GameObject& g = ctx.resolveObject(path);
    v.object = Ref<GameObject>(&g);
    if (v.component == "GameObject") {
        if (v.method != "setActive") throw FieldError("GameObject has no method \"" + v.method + "\" (only setActive)");
        if (!j.contains("argument") || !j["argument"].is_boolean())
            throw FieldError("GameObject.setActive needs a true or false argument");
        // Stored as a plain bool because invoke() casts it to exactly that type; the check above
        // ensures it.
        v.argument = j["argument"].get<bool>();
        v.argumentJson = std::make_shared<const nlohmann::json>(j["argument"]);
        return;
    }
    if (!TypeRegistry::find(v.component)) throw FieldError("unknown class \"" + v.component + "\" in a binding");
    Component* target = nullptr;
    for (const auto& c : g.components())
        if (isA(*c, v.component)) {
            // With several matching components on the object, the first in its list is bound.
            target = c.get();
            break;
        }
    if (!target) throw FieldError("the object \"" + path + "\" has no " + v.component);
    // Looked up on the component's actual type, so a method of a derived class can be bound even
    // when "component" names its base.
    const MethodInfo* m = target->typeInfo()->findMethod(v.method);
    if (!m) throw FieldError(v.component + " has no method \"" + v.method + "\" to bind");
    if (j.contains("argument")) {
        if (!m->hasArgument) throw FieldError(v.component + "." + v.method + " takes no argument");
        // Caught only to put the class and method in front of the message before it goes on.
        try {
            v.argument = m->parseArgument(j["argument"], ctx);
        } catch (const FieldError& e) { throw FieldError("argument of " + v.component + "." + v.method + ": " + e.what()); }
        v.argumentJson = std::make_shared<const nlohmann::json>(j["argument"]);
    }
    v.target = Ref<Component>(target);
}

void FieldTraits<UiBinding>::write(const UiBinding& v, DumpContext& ctx, nlohmann::json& out) {
    nlohmann::json j = nlohmann::json::object();
    j["target"] = v.object ? nlohmann::json(ctx.pathOf(*v.object)) : nlohmann::json(nullptr);
    j["component"] = v.component;
    j["method"] = v.method;
    // An argument written as null is left out, the same as one that was not given.
    if (v.argumentJson && !v.argumentJson->is_null()) j["argument"] = *v.argumentJson;
    out = std::move(j);
}

void UiBinding::invoke(const char* hook) const {
    GameObject* g = object.get();
    if (!g) {
        Log::format("{}: the bound object of {}.{} is gone", hook, component, method);
        return;
    }
    // Comes before the target check: this case has no component, so target is empty and would be
    // reported as gone.
    if (component == "GameObject") {
        g->setActive(std::any_cast<bool>(argument));
        return;
    }
    Component* c = target.get();
    if (!c) {
        Log::format("{}: the bound {} of {} is gone", hook, component, g->name());
        return;
    }
    Engine::dispatch(c, method.c_str(), [&] { callMethod(*c, method, argument); });
}

}  // namespace tumblet
