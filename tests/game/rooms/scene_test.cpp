// The shipped scene "rooms" as a player meets it: its set-up, the hero walking through doorways
// and against walls by keys and by the on-screen pad, the follow camera, K and the map view.

#include "RoomsTest.h"

#include "engine/assets/Dump.h"
#include "engine/audio/AudioSystem.h"

#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"
#include "game/boxdrop/CameraPmManager.h"
#include "game/rooms/RoomDitu.h"
#include "game/topdown/PlayerPmManager.h"

#include <gmock/gmock.h>

namespace rooms_test {
namespace {

/// A side of a room: the key that walks that way, the grid offset, and the flag that opens it.
struct Side {
    const char* name;
    Key key;
    Cell offset;
    bool Room::*flag;
};
constexpr Side kSides[] = {
    {"+x", Key::D, {1, 0}, &Room::menBoL},
    {"-x", Key::Left, {-1, 0}, &Room::menBoR},
    {"+y", Key::Up, {0, 1}, &Room::menBoT},
    {"-y", Key::S, {0, -1}, &Room::menBoB},
};

class RoomSceneTest : public RoomsTest {
protected:
    GameObject& hero() const { return at("Hero"); }
    Vec3 heroAt() const { return hero().transform().position(); }
    Vec3 cameraAt() const { return at("Main Camera").transform().position(); }
    Cell heroCell() const {
        const Vec3 p = heroAt();
        return {static_cast<int>(std::lround(p.x / kStep)), static_cast<int>(std::lround(p.y / kStep))};
    }
    int next() const { return engine->time().frameCount + 1; }
    /// Holds a key for `n` frames, then lets go (one more frame).
    void hold(Key k, int n) {
        script->key(next(), k, true);
        frames(n);
        script->key(next(), k, false);
        frames(1);
    }
    /// Holds the pointer on a UI element for `n` frames, then lets go.
    void press(const std::string& path, int n) {
        engine->module<UiSystem>().layout();
        const Vec2 p = at(path).transform().position().xy();
        script->pointer(next(), PointerAction::Down, p);
        frames(n);
        script->pointer(next(), PointerAction::Up, p);
        frames(1);
    }
    /// The first seed from `from` whose start room is open on the side and closed on `closed`.
    std::uint32_t seedWith(const Side& open, const Side* closed = nullptr) {
        for (std::uint32_t seed = 1;; ++seed) {
            RoomManager& m = loadRooms(seed);
            const Room& start = *m.roomList[0];
            if (start.*(open.flag) && (!closed || !(start.*(closed->flag)))) return seed;
        }
    }
};

TEST_F(RoomSceneTest, TheSceneSetsUpFifteenRoomsAroundTheOriginAndAHero) {
    RoomManager& m = loadRooms(1);
    frames(1);
    EXPECT_EQ(m.count, 15);
    EXPECT_EQ(m.roomList.count(), 15);
    EXPECT_EQ(m.shengchengdian->gameObject().name(), "SpawnPoint");
    EXPECT_EQ(m.roomList[0]->transform().position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(m.pianyiX, kStep);
    EXPECT_EQ(m.pianyiY, kStep);
    EXPECT_EQ(m.roomLayer, LayerMask::only(kRoomLayer));
    for (const auto& e : Suoyouqiang::kFields) EXPECT_TRUE(m.suoyouqiang.*(e.field)) << e.name;

    EXPECT_EQ(hero().tag(), "Player");
    EXPECT_NE(hero().getComponent<PlayerPmManager>(), nullptr) << "the top-down character walks the rooms";
    EXPECT_FALSE(m.roomLayer.contains(hero().layer()));
    for (GameObject* g : engine->roots())
        if (g->name().starts_with("qiang_")) {
            EXPECT_FALSE(m.roomLayer.contains(g->layer())) << g->name();
            EXPECT_FALSE(g->getComponents<Collider2D>().empty());
        }
    // The room's collider covers its centre, not its neighbours' centres.
    const Room& start = *m.roomList[0];
    for (const Side& s : kSides) {
        const Vec2 c{s.offset.first * kStep, s.offset.second * kStep};
        const auto found = Physics2D::overlapCircleAll(c, RoomManager::kProbeRadius, m.roomLayer);
        EXPECT_EQ(found.size(), start.*(s.flag) ? 1u : 0u) << s.name;
    }
    EXPECT_EQ(Physics2D::overlapCircleAll({0, 0}, RoomManager::kProbeRadius, m.roomLayer).size(), 1u);
    // The start and end colours differ from the other rooms'.
    EXPECT_NE(m.kaishi, m.jieshu);
    const Room* other = m.roomList[1].get();
    if (&other->gameObject() == m.endRoomObject().get()) other = m.roomList[2].get();
    const Color plain = colourOf(*other);
    EXPECT_NE(plain, m.kaishi);
    EXPECT_NE(plain, m.jieshu);
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
}

TEST_F(RoomSceneTest, TheHeroWalksThroughAnOpenDoorAndTheCameraFollowsToThatRoom) {
    for (const Side& s : kSides) {
        SCOPED_TRACE(s.name);
        seedWith(s);
        frames(2);
        RoomManager& m = generator();
        EXPECT_EQ(CameraPmManager::instance->mubiao.get(), &m.roomList[0]->transform()) << "the hero starts in the first room";
        const std::size_t mark = AudioSystem::playLog().size();
        hold(s.key, 80);  // 1.6 s at 4.5 units a second: well into the next room
        EXPECT_EQ(heroCell(), s.offset);
        int doors = 0;
        for (std::size_t i = mark; i < AudioSystem::playLog().size(); ++i)
            doors += AudioSystem::playLog()[i].clip == "sounds/door.wav";
        EXPECT_EQ(doors, 1) << "one door sound for the doorway walked through";
        const Room* there = cells(m).at(s.offset);
        EXPECT_EQ(CameraPmManager::instance->mubiao.get(), &there->transform());
        frames(60);
        EXPECT_NEAR(cameraAt().x, s.offset.first * kStep, 1e-3f);
        EXPECT_NEAR(cameraAt().y, s.offset.second * kStep, 1e-3f);
        const Vec3 stopped = heroAt();
        frames(10);
        EXPECT_EQ(heroAt(), stopped) << "it stops when the key is up";
    }
}

TEST_F(RoomSceneTest, AWallStopsTheHero) {
    for (const Side& s : kSides) {
        SCOPED_TRACE(s.name);
        // Any open side will do; the tested side is closed.
        const Side& open = &s == &kSides[0] ? kSides[1] : kSides[0];
        seedWith(open, &s);
        frames(2);
        hold(s.key, 100);
        const Vec3 p = heroAt();
        EXPECT_EQ(heroCell(), Cell(0, 0));
        // The wall band's inner face is 2.6 units out; the hero's radius is 0.33.
        EXPECT_LT(std::abs(p.x) + std::abs(p.y), 2.6f - 0.3f);
        EXPECT_GT(std::abs(s.offset.first ? p.x : p.y), 2.0f) << "it walked up to the wall";
        EXPECT_EQ(CameraPmManager::instance->mubiao.get(), &generator().roomList[0]->transform());
    }
}

TEST_F(RoomSceneTest, TheOnScreenPadWalksTheHeroLikeTheKeys) {
    const struct {
        const char* button;
        const Side& side;
    } pads[] = {{"Canvas/Right", kSides[0]}, {"Canvas/Left", kSides[1]}, {"Canvas/Up", kSides[2]}, {"Canvas/Down", kSides[3]}};
    for (const auto& pad : pads) {
        SCOPED_TRACE(pad.button);
        seedWith(pad.side);
        frames(2);
        press(pad.button, 80);
        EXPECT_EQ(heroCell(), pad.side.offset);
        frames(2);  // the release came after this frame's physics steps
        const Vec3 stopped = heroAt();
        frames(10);
        EXPECT_EQ(heroAt(), stopped);
    }
}

TEST_F(RoomSceneTest, TheNewMapButtonRebuildsTheMap) {
    RoomManager& first = loadRooms(4);
    const Vec3 lastRoom = first.roomList[14]->transform().position();
    frames(1);
    engine->module<UiSystem>().layout();
    click("Canvas/NewMap");
    frames(2);
    RoomManager& again = generator();
    ASSERT_NE(&again, &first);
    EXPECT_EQ(again.roomList.count(), 15);
    bool differs = false;
    for (const Ref<Room>& r : again.roomList) differs |= r->transform().position() != lastRoom;
    EXPECT_TRUE(differs);
}

TEST_F(RoomSceneTest, ReachingTheEndRoomShowsTheNotice) {
    RoomManager& m = loadRooms(2);
    frames(1);
    EXPECT_FALSE(at("Canvas/Found").activeSelf());
    // Carry the hero to the end room (walking there is the player's part); the character's own
    // movement, which holds the body where it was, waits meanwhile.
    hero().getComponent<PlayerPmManager>()->setEnabled(false);
    hero().transform().setPosition(m.endRoomObject()->transform().position());
    frames(3);
    EXPECT_TRUE(at("Canvas/Found").activeSelf());
    EXPECT_EQ(CameraPmManager::instance->mubiao.get(), &m.endRoomObject()->transform());
}

TEST_F(RoomSceneTest, TheMapViewShowsEveryRoomAndGivesTheCameraBack) {
    RoomManager& m = loadRooms(3);
    frames(30);
    Camera& cam = *at("Main Camera").getComponent<Camera>();
    const float normal = cam.orthographicSize();
    hold(Key::M, 1);
    frames(1);
    EXPECT_TRUE(at("Main Camera").getComponent<RoomDitu>()->ditu);
    // Every room's corners lie on the screen, between the title and the buttons.
    const RoomDitu& map = *at("Main Camera").getComponent<RoomDitu>();
    const Vec2 screen = engine->screenSize();
    for (const Ref<Room>& r : m.roomList) {
        const Vec3 p = r->transform().position();
        for (float dx : {-3.f, 3.f})
            for (float dy : {-3.f, 3.f}) {
                const Vec3 s = cam.worldToScreenPoint(p + Vec3{dx, dy, 0});
                EXPECT_GE(s.x, -0.5f);
                EXPECT_LE(s.x, screen.x + 0.5f);
                EXPECT_GE(s.y, map.dibu * screen.y - 0.5f);
                EXPECT_LE(s.y, (1 - map.dingbu) * screen.y + 0.5f);
            }
    }
    press("Canvas/Map", 1);
    EXPECT_FALSE(at("Main Camera").getComponent<RoomDitu>()->ditu);
    EXPECT_EQ(cam.orthographicSize(), normal);
    frames(120);
    EXPECT_NEAR(cameraAt().x, 0, 1e-3f);
    EXPECT_NEAR(cameraAt().y, 0, 1e-3f);
}

// Sideways the map view fills the box the controls leave: every room whole on screen, none under
// the pad, the buttons, the title or the hint. A window turned upright again while the map is up
// gets the upright view back when the map closes, not the sideways one it had before.
TEST_F(RoomSceneTest, SidewaysTheMapViewKeepsClearOfTheControlsAndATurnGivesTheRightViewBack) {
    const char* const controls[] = {"Canvas/Up",     "Canvas/Down", "Canvas/Left",  "Canvas/Right",
                                    "Canvas/NewMap", "Canvas/Map",  "Canvas/Title", "Canvas/Hint"};
    const Vec2 upright{1080, 1920};
    for (const Vec2 sideways : {Vec2{2400, 1080}, Vec2{1280, 720}, Vec2{2048, 1536}, Vec2{1024, 768}}) {
        const std::string where =
            std::to_string(static_cast<int>(sideways.x)) + "x" + std::to_string(static_cast<int>(sideways.y));
        engine->setHeadlessScreenSize(upright);
        RoomManager& m = loadRooms(3);
        frames(2);
        Camera& cam = *at("Main Camera").getComponent<Camera>();
        const float uprightSize = cam.orthographicSize();
        engine->setHeadlessScreenSize(sideways);
        frames(2);
        hold(Key::M, 1);
        frames(1);
        Vec2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
        for (const Ref<Room>& r : m.roomList)
            for (float d : {-3.f, 3.f}) {
                const Vec3 s = cam.worldToScreenPoint(r->transform().position() + Vec3{d, d, 0});
                low = {std::min(low.x, s.x), std::min(low.y, s.y)};
                high = {std::max(high.x, s.x), std::max(high.y, s.y)};
            }
        EXPECT_GE(low.x, -0.5f) << where;
        EXPECT_GE(low.y, -0.5f) << where;
        EXPECT_LE(high.x, sideways.x + 0.5f) << where;
        EXPECT_LE(high.y, sideways.y + 0.5f) << where;
        const auto doc = SceneDump::dump(*engine);
        for (const char* path : controls)
            for (const auto& o : doc["objects"])
                if (o["path"] == path) {
                    const float x = o["screenRect"][0], y = o["screenRect"][1], w = o["screenRect"][2], h = o["screenRect"][3];
                    EXPECT_TRUE(x + w <= low.x || high.x <= x || y + h <= low.y || high.y <= y)
                        << path << " covers the map at " << where;
                }
        engine->setHeadlessScreenSize(upright);
        frames(2);
        hold(Key::M, 1);
        EXPECT_FALSE(at("Main Camera").getComponent<RoomDitu>()->ditu);
        EXPECT_FLOAT_EQ(cam.orthographicSize(), uprightSize) << where;
    }
}

}  // namespace
}  // namespace rooms_test
