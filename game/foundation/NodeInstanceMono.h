#pragma once
// NodeInstanceMono<T>: a behaviour singleton. The last T created is the one Instance() returns; it is
// never cleared, so after that object is destroyed Instance() reads null until another T is created.

#include "engine/core/Errors.h"
#include "game/foundation/NodeMono.h"

template <typename T>
class NodeInstanceMono : public NodeMono {
public:
    /// The last created T, or an empty reference; never creates anything.
    static tumblet::Ref<T> Instance() { return instance; }

protected:
    void onCreate() override {
        NodeMono::onCreate();
        T* self = dynamic_cast<T*>(this);
        if (!self)
            throw tumblet::InvalidCastError("NodeInstanceMono: this object is not a " +
                                            tumblet::detail::prettyTypeName(typeid(T)));
        instance = tumblet::Ref<T>(self);
    }

private:
    static inline tumblet::Ref<T> instance;
};
