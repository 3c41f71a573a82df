#pragma once
// Records what a window received as an input script that ScriptedInput replays headless to the
// same state: the length of each frame, every key and pointer event at its frame (screen pixels),
// the window's size and its changes, the seed and the scene. It wraps the window's input source:
//
//   {"scene": "platformer", "seed": 1234, "window": [540, 960],
//    "frames": [0.0166667, 0.0171, ...],
//    "events": [{"frame": 5, "key": "D", "action": "down"},
//               {"frame": 9, "pointer": "down", "screen": [270, 800]},
//               {"frame": 40, "window": [960, 540]}]}
//
// Replaying needs the data folder as it was when the recording began (the save file is read).

#include "engine/core/InputState.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace tumblet {

class Engine;

class InputRecorder : public InputSource {
public:
    /// A recording stops growing at this many frames or events (hours of play), and says so once.
    static constexpr std::size_t kMaxFrames = 1u << 21, kMaxEvents = 1u << 22;

    InputRecorder(InputSource& inner, Engine& engine) : m_inner(inner), m_engine(engine) {}

    void setScene(std::string scene) { m_scene = std::move(scene); }
    void setSeed(unsigned seed) { m_seed = seed; }
    /// The length handed to Engine::frame for the frame that just ran.
    void frameRan(double seconds);

    void poll(InputState& state, int frame) override;

    /// The script so far.
    nlohmann::json script() const;
    std::size_t frameCount() const { return m_frames.size(); }

private:
    bool full();
    InputSource& m_inner;
    Engine& m_engine;
    std::string m_scene;
    unsigned m_seed = 0;
    bool m_haveWindow = false, m_full = false;
    float m_window[2] = {0, 0};
    float m_lastWindow[2] = {0, 0};
    std::vector<double> m_frames;
    nlohmann::json m_events = nlohmann::json::array();
};

}  // namespace tumblet
