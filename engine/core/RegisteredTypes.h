#pragma once
// Every class in the reflection tables, for tools that survey them (`tumblet --list-classes`).
// Kept apart from TypeInfo.h so that the many files including that header do not see it.

#include <vector>

namespace tumblet {

struct TypeInfo;

/// The registered classes, in the order they were registered.
std::vector<const TypeInfo*> registeredTypes();

}  // namespace tumblet
