#pragma once
// An input source that replays a list of timed events (the headless runner's --input, tests).
//
// JSON: [{"frame": 5, "pointer": "down", "world": [0.5, 12.0]},
//        {"frame": 8, "pointer": "move", "screen": [270, 800]},
//        {"frame": 10, "pointer": "up"},
//        {"frame": 12, "key": "Space", "action": "down"},
//        {"frame": 13, "pointer": "down", "finger": 1, "screen": [900, 200]},
//        {"frame": 20, "app": "background"}]
// A pointer event without "finger" is the mouse; "finger": N (0..99) is finger N, a pointer of
// its own (multi-touch). Events apply at the start of their frame (frames count from 1). A world position is turned into
// screen pixels through the main camera as it stands at that frame.
//
// A recorded script (InputRecorder.h) is an object instead: {"scene", "seed", "window", "frames",
// "events"}; its events may also change the window's size: {"frame": 40, "window": [960, 540]}.
// The runner takes the scene, seed, window size and frame lengths from it.

#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tumblet {

class Engine;

class ScriptedInput : public InputSource {
public:
    struct Event {
        int frame = 1;
        InputEvent event;
        std::optional<Vec3> world;   // converted to screen pixels when applied
        std::optional<Vec2> window;  // a recorded change of the window's size instead of an event
    };

    /// What a recorded script holds beside its events (all empty for a plain list).
    struct Recording {
        std::string scene;
        std::optional<unsigned> seed;
        std::optional<Vec2> window;
        std::vector<double> frames;  ///< the length of each frame, from frame 1
    };
    const Recording& recording() const { return m_recording; }

    explicit ScriptedInput(Engine& engine) : m_engine(engine) {}

    /// Parses a script; throws LoadError naming `file` and the entry.
    void load(const nlohmann::json& script, const std::string& file = "input");

    void key(int frame, Key key, bool down);
    /// The app goes to the background at `frame` (JSON: {"frame": N, "app": "background"}).
    void background(int frame);
    /// `pointerId`: kMousePointer or a finger number (0, 1, ...).
    void pointer(int frame, PointerAction action, std::optional<Vec2> screen = std::nullopt, int pointerId = kMousePointer);
    void pointerWorld(int frame, PointerAction action, Vec3 world, int pointerId = kMousePointer);
    /// Down at `frame`, up at the next frame, at a world position.
    void tapWorld(int frame, Vec3 world);

    void poll(InputState& state, int frame) override;

private:
    void loadEvents(const nlohmann::json& list, const std::string& file);
    Engine& m_engine;
    Recording m_recording;
    std::vector<Event> m_events;  // in order of frame, then of addition
};

}  // namespace tumblet
