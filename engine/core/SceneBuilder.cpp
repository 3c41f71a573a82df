/*
 * Keeps one builder for the whole program in a static pointer; installing returns the previous one
 * so a caller can restore it.
 */
#include "engine/core/SceneBuilder.h"

#include "engine/core/Errors.h"

namespace tumblet {

SceneBuilder& SceneBuilder::installed() {
    if (!s_installed) throw LoadError("no scene builder is installed (the program links no assets layer)");
    return *s_installed;
}

SceneBuilder* SceneBuilder::install(SceneBuilder* builder) {
    SceneBuilder* previous = s_installed;
    s_installed = builder;
    return previous;
}

}  // namespace tumblet
