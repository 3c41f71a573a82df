#include "engine/input/ScriptedInput.h"

#include "engine/core/Engine.h"

#include <algorithm>

namespace tumblet {

void ScriptedInput::load(const nlohmann::json& script, const std::string& file) {
    if (!script.is_array()) throw LoadError(file + ": expected a list of input events");
    for (std::size_t i = 0; i < script.size(); ++i) {
        const auto& e = script[i];
        const std::string where = file + ": entry " + std::to_string(i) + ": ";
        if (!e.is_object() || !e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<int>() < 1)
            throw LoadError(where + "expected {\"frame\": N (1 or more), ...}");
        const int frame = e["frame"].get<int>();
        auto vec2 = [&](const char* key) -> Vec2 {
            const auto& v = e[key];
            if (!v.is_array() || v.size() < 2 || !v[0].is_number() || !v[1].is_number())
                throw LoadError(where + "\"" + key + "\" must be [x, y]");
            return {v[0].get<float>(), v[1].get<float>()};
        };
        if (e.contains("key")) {
            const auto k = e["key"].is_string() ? keyFromName(e["key"].get<std::string>()) : std::nullopt;
            if (!k) throw LoadError(where + "unknown key " + e["key"].dump());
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
                if (!f.is_number_integer() || f.get<long long>() < 0 || f.get<long long>() > 99)
                    throw LoadError(where + "\"finger\" must be a whole number 0..99");
                finger = f.get<int>();
            }
            if (e.contains("world")) {
                const Vec2 w = vec2("world");
                pointerWorld(frame, action, Vec3(w, 0), finger);
            } else if (e.contains("screen")) {
                pointer(frame, action, vec2("screen"), finger);
            } else {
                pointer(frame, action, std::nullopt, finger);
            }
        } else if (e.contains("app")) {
            if (e["app"] != "background") throw LoadError(where + "\"app\" must be \"background\"");
            background(frame);
        } else {
            throw LoadError(where + "expected \"key\", \"pointer\" or \"app\"");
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
    m_events.back().world = world;
}

void ScriptedInput::tapWorld(int frame, Vec3 world) {
    pointerWorld(frame, PointerAction::Down, world);
    pointer(frame + 1, PointerAction::Up);
}

void ScriptedInput::poll(InputState& state, int frame) {
    for (Event& e : m_events) {
        if (e.frame != frame) continue;
        InputEvent ev = e.event;
        if (e.world) {
            if (m_engine.worldToScreen) ev.position = m_engine.worldToScreen(*e.world);
            else ev.position = e.world->xy();
        }
        state.push(ev);
    }
}

} // namespace tumblet
