#pragma once
// The scene state as one JSON document: the active scene, the frame, every object in hierarchy
// order with its path, flags, positions and components (each with its reflected fields), and the
// kept debug log. The headless runner writes it with --dump; tests read it.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace tumblet {

class Engine;
class GameObject;

class SceneDump {
public:
    static nlohmann::ordered_json dump(Engine& engine);
    /// The dump path of an object: names from the root joined by "/", with "[i]" where siblings
    /// share a name ("Field/Box[41]").
    static std::string pathOf(const GameObject& object);

    /// Adds members to each object's entry (after "localScale"): modules above this layer (the
    /// UI's screen rectangles) register one from a static initialiser.
    using ObjectExtra = std::function<void(const GameObject&, nlohmann::ordered_json&)>;
    static void addObjectExtra(ObjectExtra extra);
};

}  // namespace tumblet
