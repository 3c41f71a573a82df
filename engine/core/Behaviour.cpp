/*
 * Hands a behaviour's routines and delayed calls to the current engine, which keeps and runs them,
 * and resolves methods by name through the class's reflection table.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeInfo.h"

namespace tumblet {

Behaviour::~Behaviour() = default;

void Behaviour::startRoutine(Routine routine) { Engine::current().startRoutine(*this, std::move(routine)); }

void Behaviour::startRoutine(std::string_view method, std::any arg) { callMethod(*this, method, arg); }

void Behaviour::stopAllRoutines() { Engine::current().stopRoutines(*this); }

void Behaviour::invoke(std::string_view method, float delaySeconds) {
    const TypeInfo* t = typeInfo();
    // An unregistered class or unknown name throws here, at the caller, rather than when the delay
    // ends; the engine then looks the name up again through callMethod.
    if (!t || !t->findMethod(method))
        throw MissingNameError(typeName() + " has no method \"" + std::string(method) + "\" to call later");
    Engine::current().invoke(*this, std::string(method), delaySeconds);
}

bool Behaviour::isInvoking(std::string_view method) const { return Engine::current().isInvoking(*this, method); }

void Behaviour::cancelInvoke() { Engine::current().cancelInvokes(*this); }

void callMethod(Component& target, std::string_view method, const std::any& arg) {
    const TypeInfo* t = target.typeInfo();
    const MethodInfo* m = t ? t->findMethod(method) : nullptr;
    if (!m) throw MissingNameError(target.typeName() + " has no method \"" + std::string(method) + "\"");
    Routine r = m->invoke(target, arg);
    // A plain method has already done its work by now and leaves no valid routine, so only a
    // returned routine needs an owner, which must be a behaviour.
    if (r.valid()) {
        auto* b = dynamic_cast<Behaviour*>(&target);
        if (!b)
            throw InvalidCastError(target.typeName() + "." + std::string(method) + " returns a routine but is not a behaviour");
        b->startRoutine(std::move(r));
    }
}

}  // namespace tumblet
