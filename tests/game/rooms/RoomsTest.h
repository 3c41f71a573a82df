#pragma once
// Fixture of the room generator's tests: the shipped scene "rooms" at a chosen seed, or a
// generator made in code whose rooms the test places itself (for layouts the walk would only
// reach by chance), and a reading of the map by grid cells.

#include "tests/support/EngineTest.h"

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "game/rooms/Room.h"
#include "game/rooms/RoomManager.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rooms_test {

using namespace tumblet;

/// Layers of the shipped scene.
constexpr int kRoomLayer = 13;
constexpr int kWallLayer = 14;
/// The shipped scene's grid step and its wall band (centre line and an opening's half width).
constexpr float kStep = 6;
constexpr float kWallLine = 2.8f;

using Cell = std::pair<int, int>;

inline Cell operator+(Cell a, Cell b) { return {a.first + b.first, a.second + b.second}; }

class RoomsTest : public test::EngineTest {
protected:
    /// Loads the shipped scene with the random source at `seed` and runs the generator's frame.
    RoomManager& loadRooms(std::uint32_t seed) {
        engine->random().seed(seed);
        engine->loadSceneNow("rooms");
        frames(1);
        return generator();
    }
    RoomManager& generator() const { return *engine->findObjectsOfType<RoomManager>().front(); }

    /// A generator made in code with the shipped room and wall templates, switched off so that it
    /// does not walk: the test places the rooms with place() and then calls RoomSet itself.
    RoomManager& manual(float step = kStep) {
        GameObject& g = engine->createObject("Generator");
        RoomManager& m = g.addComponent<RoomManager>();
        m.setEnabled(false);
        m.fangjian = Template::named("rooms/Room");
        m.pianyiX = step;
        m.pianyiY = step;
        m.roomLayer = LayerMask::only(kRoomLayer);
        m.kaishi = kStart;
        m.jieshu = kEnd;
        for (const auto& e : Suoyouqiang::kFields) m.suoyouqiang.*(e.field) = Template::named(std::string("rooms/") + e.name);
        return m;
    }
    /// A room at grid cell (gx, gy) of `m`, appended to its room list.
    Room& place(RoomManager& m, int gx, int gy) {
        GameObject& g = instantiate(m.fangjian, Vec3{gx * m.pianyiX, gy * m.pianyiY, 0});
        Room& r = *g.getComponent<Room>();
        m.roomList.add(Ref<Room>(r));
        return r;
    }

    /// The grid cell of a room (positions are sums of float steps: rounded).
    static Cell cellOf(const RoomManager& m, const Room& r) {
        const Vec3 p = r.transform().position();
        return {static_cast<int>(std::lround(p.x / m.pianyiX)), static_cast<int>(std::lround(p.y / m.pianyiY))};
    }
    static std::map<Cell, Room*> cells(const RoomManager& m) {
        std::map<Cell, Room*> out;
        for (const Ref<Room>& r : m.roomList) out[cellOf(m, *r)] = r.get();
        return out;
    }

    /// Wall pieces (root objects named after a wall template) at a world point.
    std::vector<GameObject*> wallsAt(Vec3 p) const {
        std::vector<GameObject*> out;
        for (GameObject* g : engine->roots())
            if (g->name().starts_with("qiang_") && !g->kept() && (g->transform().position() - p).length() < 1e-3f)
                out.push_back(g);
        return out;
    }
    /// Whether a wall collider covers a world point.
    static bool wallAt(Vec2 p) { return Physics2D::overlapPoint(p, LayerMask::only(kWallLayer)) != nullptr; }

    static Color colourOf(const Room& r) { return r.gameObject().getComponent<SpriteRenderer>()->color(); }
    static std::string labelOf(const Room& r) { return r.wenben->text(); }

    static constexpr Color kStart{0.2f, 0.8f, 0.4f, 1};
    static constexpr Color kEnd{1, 0.8f, 0.2f, 1};
};

/// The wall template a room gets for its neighbours, by the sides they are on (+x, -x, +y, -y):
/// the wall-template table read the other way round.
inline std::string wallNameFor(bool px, bool nx, bool py, bool ny) {
    static const std::map<std::string, std::string> byOpenSides = {
        {"W", "qiang_L"},
        {"E", "qiang_R"},
        {"S", "qiang_bot"},
        {"N", "qiang_top"},
        {"WS", "qiang_Zuoxia"},
        {"WN", "qiang_Zuoshang"},
        {"WE", "qiang_zuoyou"},
        {"ES", "qiang_Youxia"},
        {"EN", "qiang_Youshang"},
        {"WNS", "qiang_ZuoShangxia"},
        {"WES", "qiang_Zuoyouxia"},
        {"ENS", "qiang_Youshangxia"},
        {"WEN", "qiang_Shangzuoyou"},
        {"NS", "qiang_shangxia"},
        {"WENS", "qiang_Zhong"},
    };
    std::string key;
    if (nx) key += "W";
    if (px) key += "E";
    if (py) key += "N";
    if (ny) key += "S";
    const auto it = byOpenSides.find(key);
    return it == byOpenSides.end() ? std::string() : it->second;
}

}  // namespace rooms_test
