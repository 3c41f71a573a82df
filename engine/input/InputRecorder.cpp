/*
 * Passes polling on to the wrapped source and notes what it queued, leaving the events themselves
 * unchanged. poll() gathers events and window changes, frameRan() gathers frame lengths, and
 * script() joins them with the scene, the seed and the first window size.
 */
#include "engine/input/InputRecorder.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

namespace tumblet {

// Reaching either limit stops both lists, so frames and events end together; m_full only keeps the
// log line from repeating.
bool InputRecorder::full() {
    if (m_frames.size() < kMaxFrames && m_events.size() < kMaxEvents) return false;
    if (!m_full) Log::line("input recording: the recording is full; later frames are not recorded");
    m_full = true;
    return true;
}

void InputRecorder::frameRan(double seconds) {
    if (!full()) m_frames.push_back(seconds);
}

void InputRecorder::poll(InputState& state, int frame) {
    const Vec2 size = m_engine.screenSize();
    // The size at the first poll goes into the script's header; only later differences become
    // events.
    if (!m_haveWindow) {
        m_window[0] = m_lastWindow[0] = size.x;
        m_window[1] = m_lastWindow[1] = size.y;
        m_haveWindow = true;
    } else if ((size.x != m_lastWindow[0] || size.y != m_lastWindow[1]) && !full()) {
        m_events.push_back({{"frame", frame}, {"window", {size.x, size.y}}});
        m_lastWindow[0] = size.x;
        m_lastWindow[1] = size.y;
    }
    // Events queued before the inner source ran are not its own, so copying starts behind them:
    // with 2 queued before and 5 after, entries 2 to 4 are recorded.
    const std::size_t before = state.queued().size();
    m_inner.poll(state, frame);
    const auto& queued = state.queued();
    for (std::size_t i = before; i < queued.size() && !full(); ++i) {
        const InputEvent& e = queued[i];
        nlohmann::json j = {{"frame", frame}};
        if (e.kind == InputEvent::Kind::Key) {
            j["key"] = keyName(e.key);
            j["action"] = e.down ? "down" : "up";
        } else if (e.kind == InputEvent::Kind::Pointer) {
            j["pointer"] = e.pointer == PointerAction::Down ? "down" : e.pointer == PointerAction::Up ? "up" : "move";
            // Doubles print every digit of the float, so the replay reads back the same pixel.
            if (e.position) j["screen"] = {static_cast<double>(e.position->x), static_cast<double>(e.position->y)};
            // The mouse is written without "finger", which ScriptedInput reads back as the mouse.
            if (e.pointerId != kMousePointer) j["finger"] = e.pointerId;
        } else if (e.kind == InputEvent::Kind::Background) {
            j["app"] = "background";
        } else {
            continue;  // holds come from the game's own buttons, which the replay presses again
        }
        m_events.push_back(std::move(j));
    }
}

nlohmann::json InputRecorder::script() const {
    return {
        {"scene", m_scene}, {"seed", m_seed}, {"window", {m_window[0], m_window[1]}}, {"frames", m_frames}, {"events", m_events}};
}

}  // namespace tumblet
