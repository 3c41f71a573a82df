#pragma once
// NodeInstance<T>: a plain (non-behaviour) singleton, constructed on the first call of Instance() and
// kept for the rest of the run. Scene loads do not touch it. Main thread only, like all game code.

#include <memory>

template <typename T>
class NodeInstance {
public:
    NodeInstance() = default;
    virtual ~NodeInstance() = default;

    /// The one T, constructed with its parameterless constructor on first use.
    static T& Instance() {
        if (!instance) instance = std::make_unique<T>();
        return *instance;
    }

    /// Drops the singleton so that the next Instance() constructs afresh. For tests only: the game
    /// never resets a singleton.
    static void ResetInstanceForTests() { instance.reset(); }

private:
    static inline std::unique_ptr<T> instance;
};
