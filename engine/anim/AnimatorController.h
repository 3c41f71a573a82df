#pragma once
// An animation controller asset: named parameters, one layer of states each playing one clip at a
// speed, and transitions between them. Read from a JSON file under assets/ ("anim/hero.json"), once
// per assets folder, and shared by every Animator that names it. Any error names the file and the
// JSON place. The file:
//
//   {"parameters": [{"name": "speed", "type": "int", "value": 0},
//                   {"name": "jump", "type": "bool"}, {"name": "fangun", "type": "trigger"}],
//    "defaultState": "idle",                      (optional; the first state otherwise)
//    "states": [{"name": "idle", "clip": "idle", "speed": 1,
//                "transitions": [{"to": "walk", "conditions": [{"parameter": "speed", "mode": "greater", "value": 0}]},
//                                {"to": "idle2", "exitTime": 1}]},
//               {"name": "walk", "clip": "anim/clips/walk.json"}],
//    "anyState": [{"to": "roll", "conditions": [{"parameter": "fangun"}]}],
//    "clips": {"idle": {AnimationClip}, ...}}
//
// A state's "clip" names a clip of the file's own "clips", else a clip file under assets/; a state
// without a clip poses nothing and counts one second per pass. Parameter types: "int", "float",
// "bool", "trigger". Condition modes: "greater", "less", "equals", "notEqual" (int and float, with a
// "value"), "true", "false" (bool; "true" when left out) and "set" (trigger; the only mode, may be
// left out). A transition needs conditions or an exit time (in normalised time of its state, >= 0);
// any-state transitions skip the state they lead to unless "toSelf" is true.

#include "engine/anim/AnimationClip.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tumblet {

enum class AnimParamType { Int, Float, Bool, Trigger };

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimConditionMode { Greater, Less, Equals, NotEqual, True, False, Set };

struct AnimCondition {
    int parameter = 0;
    AnimParamType type = AnimParamType::Float;  ///< the parameter's, kept here for the frame's tests
    AnimConditionMode mode = AnimConditionMode::Set;
    float threshold = 0;   // float parameters
    int intThreshold = 0;  // int parameters
};

struct AnimTransition {
    int from = -1;  ///< -1: from any state
    int to = 0;
    bool hasExitTime = false;
    float exitTime = 0;
    bool toSelf = false;
    std::vector<AnimCondition> conditions;
};

struct AnimState {
    /// Fastest speed a controller file may give a state.
    static constexpr float kMaxSpeed = 1000;
    std::string name;
    int clip = -1;  ///< index into AnimatorController::clips, -1 for none
    float speed = 1;
    std::vector<AnimTransition> transitions;  ///< file order
    /// Summaries for the frame's quick tests: some transition has no exit time; the earliest
    /// exit time (normalised; infinity without exit-time transitions).
    bool hasTransitionWithoutExitTime = false;
    float firstExitTime = 0;
};

/// A parameter's name and type as a lookup by name reads them: 16 bytes each, in one block.
struct AnimParameterKey {
    const char* name = nullptr;  ///< the characters of AnimParameter::name
    std::uint32_t size = 0;
    AnimParamType type = AnimParamType::Float;
};

class AnimatorController {
public:
    AnimatorController() = default;
    // parameterKeys point into the parameters' names.
    AnimatorController(const AnimatorController&) = delete;
    AnimatorController& operator=(const AnimatorController&) = delete;

    std::string name;  ///< asset name, "anim/hero.json"
    std::string file;  ///< "assets/anim/hero.json"
    std::vector<AnimParameter> parameters;
    /// The parameters' names and types, in the same order (made by fromJson once the parameters
    /// are read).
    std::vector<AnimParameterKey> parameterKeys;
    std::vector<AnimState> states;
    std::vector<AnimTransition> anyStateTransitions;
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    int defaultState = 0;

    /// Index of the parameter `name`, or -1. Inline: games call it for every parameter they set
    /// each frame, and names are short.
    int findParameter(std::string_view name) const {
        // A name written in the call ("speed") has a length known where the call is compiled:
        // the comparison of its characters is then a word or two, not a loop.
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (std::string_view(parameters[i].name) == name) return static_cast<int>(i);
        return -1;
    }
    int findState(std::string_view name) const;

    /// Reads a controller document; `file` names it in errors. Throws LoadError.
    static std::shared_ptr<AnimatorController> fromJson(const nlohmann::json& doc, const std::string& file, std::string name);
    /// The controller file `assetName` under assets/ (cached per assets folder); throws LoadError.
    static std::shared_ptr<const AnimatorController> load(const std::string& assetName);
};

const char* animParamTypeName(AnimParamType t);

}  // namespace tumblet
