#pragma once
// The engine's run-time faults. Thrown inside hooks and caught by the one dispatcher
// (Engine::dispatch), which logs one line and lets the game go on.

#include <stdexcept>
#include <string>

namespace tumblet {

/// Base of the faults the dispatcher reports by kind.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char* kind() const noexcept { return "EngineError"; }
};

/// A null or destroyed reference was used.
class NullReferenceError : public EngineError {
public:
    using EngineError::EngineError;
    const char* kind() const noexcept override { return "NullReferenceError"; }
};

/// An index outside a checked list, or outside a child list, was used.
class IndexOutOfRangeError : public EngineError {
public:
    using EngineError::EngineError;
    const char* kind() const noexcept override { return "IndexOutOfRangeError"; }
};

/// A value could not be converted to the type asked for.
class InvalidCastError : public EngineError {
public:
    using EngineError::EngineError;
    const char* kind() const noexcept override { return "InvalidCastError"; }
};

/// A name (method, scene, template) that the engine does not know.
class MissingNameError : public EngineError {
public:
    using EngineError::EngineError;
    const char* kind() const noexcept override { return "MissingNameError"; }
};

/// A scene, template or resource file that cannot be loaded; the message names the file and the place.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tumblet
