#pragma once
// Static view of the current engine's scenes and object services, as behaviours use them.

#include "engine/core/Engine.h"

namespace tumblet {

class SceneManager {
public:
    /// Loads the scene at the start of the next frame (the current frame finishes first).
    static void loadScene(const std::string& name) { Engine::current().loadScene(name); }
    static void reloadActiveScene() { Engine::current().reloadScene(); }
    static const std::string& activeSceneName() { return Engine::current().activeSceneName(); }
};

/// Destroys an object or component after `delaySeconds` of scaled time (0: at the end of the frame).
inline void destroy(Object& target, float delaySeconds = 0) { Engine::current().destroy(target, delaySeconds); }
template <typename T>
void destroy(const Ref<T>& target, float delaySeconds = 0) {
    Engine::current().destroy(*target, delaySeconds);
}
/// Keeps a root object across scene loads.
inline void keepAcrossLoads(GameObject& object) { Engine::current().keep(object); }
/// Copies a template at a position (and rotation) or under a parent.
inline GameObject& instantiate(const class Template& t, Vec3 position, Quat rotation = Quat::identity()) {
    return Engine::current().instantiate(t, position, rotation);
}
inline GameObject& instantiate(const class Template& t, Transform* parent) { return Engine::current().instantiate(t, parent); }
/// The first active object of that name, or an empty reference.
inline Ref<GameObject> findObject(std::string_view name) { return Ref<GameObject>(Engine::current().find(name)); }

}  // namespace tumblet
