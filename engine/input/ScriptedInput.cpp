/*
 * Turns a JSON script, or direct calls such as key() and tapWorld(), into one list of timed
 * events, and poll() queues those of the frame it is given. load() takes a plain list or a
 * recorded object; both pass through loadEvents(), which uses the same adding functions as direct
 * callers. New events join those already held, so several loads add up. Nothing is removed when
 * played: polling the same frame twice queues its events twice.
 */
#include "engine/input/ScriptedInput.h"

#include "engine/core/Engine.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tumblet {

void ScriptedInput::load(const nlohmann::json& script, const std::string& file) {
    if (script.is_object()) {
        // A recorded run: its header, then its events.
        Recording r;
        if (script.contains("scene")) {
            if (!script["scene"].is_string()) throw LoadError(file + ": \"scene\" must be a scene name");
            r.scene = script["scene"].get<std::string>();
        }
        if (script.contains("seed")) {
            const auto& s = script["seed"];
            // The range is checked in the wide type, before narrowing: 4294967296 would otherwise
            // turn into seed 0. Negative numbers already fail the unsigned test.
            if (!s.is_number_unsigned() || s.get<unsigned long long>() > 0xFFFFFFFFull)
                throw LoadError(file + ": \"seed\" must be a whole number 0..4294967295");
            r.seed = s.get<unsigned>();
        }
        if (script.contains("window")) {
            const auto& w = script["window"];
            // Written as !(x >= 1) rather than x < 1 so that a NaN, which fails every comparison,
            // is refused as well.
            if (!w.is_array() || w.size() != 2 || !w[0].is_number() || !w[1].is_number() || !(w[0].get<double>() >= 1) ||
                !(w[1].get<double>() >= 1) || w[0].get<double>() > 65536 || w[1].get<double>() > 65536)
                throw LoadError(file + ": \"window\" must be [width, height] in pixels (1..65536)");
            r.window = Vec2{w[0].get<float>(), w[1].get<float>()};
        }
        if (script.contains("frames")) {
            const auto& f = script["frames"];
            if (!f.is_array()) throw LoadError(file + ": \"frames\" must be a list of frame lengths in seconds");
            r.frames.reserve(f.size());
            for (std::size_t i = 0; i < f.size(); ++i) {
                // A length of 0 is allowed, and so is exactly 1; the index in the message counts
                // from 0.
                if (!f[i].is_number() || !(f[i].get<double>() >= 0) || f[i].get<double>() > 1)
                    throw LoadError(file + ": frames/" + std::to_string(i) + ": expected seconds 0..1, found " + f[i].dump());
                r.frames.push_back(f[i].get<double>());
            }
        }
        if (!script.contains("events")) throw LoadError(file + ": a recorded script needs \"events\" (a list)");
        loadEvents(script["events"], file);
        // Stored only after the events have loaded, so a script that throws leaves the earlier
        // recording() in place.
        m_recording = std::move(r);
        return;
    }
    loadEvents(script, file);
}

void ScriptedInput::loadEvents(const nlohmann::json& script, const std::string& file) {
    if (!script.is_array()) throw LoadError(file + ": expected a list of input events");
    for (std::size_t i = 0; i < script.size(); ++i) {
        const auto& e = script[i];
        const std::string where = file + ": entry " + std::to_string(i) + ": ";
        // The order of tests matters: each one makes the next lookup or conversion valid. A frame
        // written as 5.0 is refused, since it is not an integer in JSON terms.
        if (!e.is_object() || !e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<int>() < 1)
            throw LoadError(where + "expected {\"frame\": N (1 or more), ...}");
        const int frame = e["frame"].get<int>();
        // Call it only for a key known to be present, because looking up a missing key in a const
        // JSON object is not allowed. Numbers after the first two are ignored.
        auto vec2 = [&](const char* key) -> Vec2 {
            const auto& v = e[key];
            if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number())
                throw LoadError(where + "\"" + key + "\" must be [x, y]");
            return {v[0].get<float>(), v[1].get<float>()};
        };
        // The first matching key decides what the entry is: one with both "key" and "pointer" is
        // read as a key event.
        if (e.contains("key")) {
            const auto k = e["key"].is_string() ? keyFromName(e["key"].get<std::string>()) : std::nullopt;
            if (!k) throw LoadError(where + "unknown key " + e["key"].dump());
            // A missing action becomes an empty text, which the next check refuses.
            const std::string action = e.value("action", "");
            if (action != "down" && action != "up") throw LoadError(where + "\"action\" must be \"down\" or \"up\"");
            key(frame, *k, action == "down");
        } else if (e.contains("pointer")) {
            const std::string a = e["pointer"].is_string() ? e["pointer"].get<std::string>() : "";
            PointerAction action;
            if (a == "down") action = PointerAction::Down;
            else if (a == "up") action = PointerAction::Up;
            else if (a == "move") action = PointerAction::Move;
            else throw LoadError(where + "\"pointer\" must be \"down\", \"up\" or \"move\"");
            int finger = kMousePointer;
            if (e.contains("finger")) {
                const auto& f = e["finger"];
                // Compared as long long, so that a number too large for int is refused instead of
                // wrapping into range, as 4294967297 would to finger 1.
                if (!f.is_number_integer() || f.get<long long>() < 0 || f.get<long long>() > 99)
                    throw LoadError(where + "\"finger\" must be a whole number 0..99");
                finger = f.get<int>();
            }
            // "world" wins when both positions are given.
            if (e.contains("world")) {
                const Vec2 w = vec2("world");
                pointerWorld(frame, action, Vec3(w, 0), finger);
            } else if (e.contains("screen")) {
                pointer(frame, action, vec2("screen"), finger);
            } else {
                // Without a position the event is passed on with none, as is usual for an "up".
                pointer(frame, action, std::nullopt, finger);
            }
        } else if (e.contains("app")) {
            if (e["app"] != "background") throw LoadError(where + "\"app\" must be \"background\"");
            background(frame);
        } else if (e.contains("window")) {
            const Vec2 w = vec2("window");
            if (!(w.x >= 1 && w.y >= 1 && w.x <= 65536 && w.y <= 65536))
                throw LoadError(where + "\"window\" must be 1..65536 pixels");
            // Not an input event, so it bypasses the adding functions; poll() sees `window` set
            // and does not queue the default `event` beside it.
            Event ev;
            ev.frame = frame;
            ev.window = w;
            m_events.push_back(ev);
        } else {
            throw LoadError(where + "expected \"key\", \"pointer\", \"app\" or \"window\"");
        }
    }
}

void ScriptedInput::key(int frame, Key k, bool down) {
    Event e;
    e.frame = frame;
    e.event.kind = InputEvent::Kind::Key;
    e.event.key = k;
    e.event.down = down;
    m_events.push_back(e);
}

void ScriptedInput::background(int frame) {
    Event e;
    e.frame = frame;
    e.event.kind = InputEvent::Kind::Background;
    m_events.push_back(e);
}

void ScriptedInput::pointer(int frame, PointerAction action, std::optional<Vec2> screen, int pointerId) {
    Event e;
    e.frame = frame;
    e.event.kind = InputEvent::Kind::Pointer;
    e.event.pointer = action;
    e.event.position = screen;
    e.event.pointerId = pointerId;
    m_events.push_back(e);
}

void ScriptedInput::pointerWorld(int frame, PointerAction action, Vec3 world, int pointerId) {
    pointer(frame, action, std::nullopt, pointerId);
    // Relies on pointer() having just added its event at the end. The screen position stays empty
    // until poll() can convert the world point.
    m_events.back().world = world;
}

// Only the press is aimed; the release carries no position. A tap at frame 5 is pressed in frame 5
// and released in frame 6.
void ScriptedInput::tapWorld(int frame, Vec3 world) {
    pointerWorld(frame, PointerAction::Down, world);
    pointer(frame + 1, PointerAction::Up);
}

// Searches the whole list each time, so events may be added in any order of frame; those of one
// frame are applied in the order they were added. With frames 8, 5, 5, polling 5 applies the
// second entry, then the third.
void ScriptedInput::poll(InputState& state, int frame) {
    for (Event& e : m_events) {
        // Needs an exact match: events of a frame that is not polled are skipped, not made up for
        // later.
        if (e.frame != frame) continue;
        // Takes effect at once, so events further down the list for the same frame meet the new
        // size. InputRecorder writes the window change ahead of that frame's input for the same
        // order.
        if (e.window) {
            // Headless, later scenes keep the size too (instead of their reference resolution).
            if (m_engine.headless()) m_engine.setHeadlessScreenSize(*e.window);
            else m_engine.setScreenSize(*e.window);
            continue;
        }
        // Works on a copy, so the stored event keeps no converted position and a later poll
        // converts the world point afresh.
        InputEvent ev = e.event;
        if (e.world) {
            // When no worldToScreen is set, the world x and y are used directly as the screen
            // position.
            if (m_engine.worldToScreen) ev.position = m_engine.worldToScreen(*e.world);
            else ev.position = e.world->xy();
        }
        state.push(ev);
    }
}

}  // namespace tumblet
