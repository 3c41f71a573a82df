// Level authors' loop as they run it: --watch reloading a running scene from its changed files,
// --record writing what a window received and --input replaying it headless to the same dump, and
// --map / --check-map / --export-tiled-project.

#include "tests/support/EngineTest.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

using ::testing::HasSubstr;
using json = nlohmann::json;

// A build with sanitizers runs several times slower, from its start on: waits on a game process
// grow with it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TUMBLET_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TUMBLET_TEST_SANITIZED 1
#endif
#endif

namespace tumblet::test {
namespace {

#ifdef TUMBLET_TEST_SANITIZED
constexpr int kSlowdown = 6;
#else
constexpr int kSlowdown = 1;
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

/// Waits up to `limit` for `done`, looking every 20 ms.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

const json* objectAt(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

class AuthoringTest : public ::testing::Test {
protected:
    void SetUp() override { dir = makeTempDir("tumblet-authoring"); }
    void TearDown() override {
        if (pid > 0) ::kill(pid, SIGKILL);
        fs::remove_all(dir);
    }
    std::string read(const std::string& name) { return readFile(dir / name); }

    /// Starts the game in the background (bounded by its own --frames); its process id is kept.
    void start(const std::string& args, const std::string& env = "") {
        const std::string cmd = "cd '" + dir.string() + "' && { " + env + " exec " + std::string(TUMBLET_BINARY_DIR) +
                                "/app/tumblet/tumblet " + args + " --data-dir '" + (dir / "data").string() +
                                "' >out.txt 2>err.txt & echo $! >pid.txt; }";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        pid = std::stoi(read("pid.txt"));
    }

    /// The dump once it has been written `reloads` times since the start (or nullopt after 5 s).
    std::optional<json> dumpAfter(int reloads) {
        std::optional<json> out;
        waitFor(
            [&] {
                const json d = json::parse(read("dump.json"), nullptr, false);
                if (d.is_discarded() || !d.contains("reloads") || d["reloads"] != reloads) return false;
                out = d;
                return true;
            },
            5000ms);
        return out;
    }

    fs::path dir;
    pid_t pid = -1;
};

/// A map of one object layer: a platform copied from a template at `x` pixels.
std::string platformMap(int x) {
    return R"({"type": "map", "orientation": "orthogonal", "infinite": false, "width": 10, "height": 6,
      "tilewidth": 16, "tileheight": 16, "tilesets": [],
      "layers": [{"type": "objectgroup", "id": 1, "name": "Things", "objects": [
        {"id": 1, "name": "Platform", "type": "Platform", "x": )" +
           std::to_string(x) + R"(, "y": 32, "width": 48, "height": 8, "rotation": 0}]}]})";
}

TEST_F(AuthoringTest, WatchReloadsTheSceneWhenItsMapChangesKeepingTheHeroAndShowsABrokenWriteUntilMended) {
    const fs::path assets = dir / "assets";
    write(assets / "scenes/watch.json", R"({"settings": {"referenceResolution": [320, 192]}, "objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [5, 3, -10], "components": [{"type": "Camera", "orthographicSize": 3}]},
        {"name": "Floor", "position": [5, -0.5, 0], "components": [{"type": "BoxCollider2D", "size": [10, 1]}]},
        {"name": "Hero", "tag": "Player", "position": [1, 5, 0],
         "components": [{"type": "Rigidbody2D", "gravityScale": 1}, {"type": "BoxCollider2D", "size": [1, 1]}]},
        {"name": "Level", "components": [{"type": "TileMap", "map": "maps/level.tmj"}]}]})");
    write(assets / "templates/Platform.json",
          R"({"name": "Platform", "components": [{"type": "BoxCollider2D", "size": [3, 0.5]}]})");
    write(assets / "maps/level.tmj", platformMap(64));
    start("--headless --realtime --watch --assets '" + assets.string() + "' --scene watch --frames 1200 --dump dump.json");

    const auto first = dumpAfter(0);
    ASSERT_TRUE(first) << read("err.txt");
    EXPECT_EQ((*objectAt(*first, "Level/Things/Platform"))["position"][0], 5.5);
    std::this_thread::sleep_for(1500ms);  // the hero falls onto the floor

    write(assets / "maps/level.tmj", platformMap(128));
    const auto t0 = std::chrono::steady_clock::now();
    const auto moved = dumpAfter(1);
    ASSERT_TRUE(moved) << read("err.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms) << "the reload follows the write at once";
    EXPECT_EQ((*objectAt(*moved, "Level/Things/Platform"))["position"][0], 9.5) << "the platform moved";
    const json& hero = (*objectAt(*moved, "Hero"))["position"];
    EXPECT_NEAR(hero[1].get<double>(), 0.5, 0.05) << "the hero stays where it had fallen to, not at the file's y 5";
    EXPECT_TRUE((*moved)["overlay"].is_null());

    write(assets / "maps/level.tmj", "{\"type\": \"map\",\n \"width\": }");
    const auto broken = dumpAfter(2);
    ASSERT_TRUE(broken) << read("err.txt");
    ASSERT_TRUE((*broken)["overlay"].is_string());
    EXPECT_THAT((*broken)["overlay"].get<std::string>(), HasSubstr("assets/maps/level.tmj: line 2"));
    EXPECT_EQ((*objectAt(*broken, "Level/Things/Platform"))["position"][0], 9.5) << "the previous scene runs on";

    write(assets / "maps/level.tmj", platformMap(32));
    const auto mended = dumpAfter(3);
    ASSERT_TRUE(mended) << read("err.txt");
    EXPECT_TRUE((*mended)["overlay"].is_null());
    EXPECT_EQ((*objectAt(*mended, "Level/Things/Platform"))["position"][0], 3.5);
}

/// Runs a command under the shell; its exit status.
int sh(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The dump without what differs between a window and the headless runner by nature: the log
/// (the window's own lines about its device) stays out of the comparison.
json comparable(json dump) {
    dump.erase("log");
    return dump;
}

TEST_F(AuthoringTest, AWindowedRunDrivenByKeysAndTheMouseIsRecordedAndReplaysHeadlessToTheSameDump) {
    if (sh("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is missing (scripts/install-deps.sh installs them)";
    // A display of its own, found free from :140 on; the server stops with the test.
    int display = 140;
    while (display < 200 && fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) ++display;
    const std::string d = ":" + std::to_string(display);
    ASSERT_EQ(sh("cd '" + dir.string() + "' && { Xvfb " + d +
                 " -screen 0 1280x800x24 -nolisten tcp >xvfb.txt 2>&1 & echo $! >xvfb.pid; }"),
              0);
    const pid_t xvfb = std::stoi(read("xvfb.pid"));
    struct StopX {
        pid_t pid;
        ~StopX() { ::kill(pid, SIGTERM); }
    } stopX{xvfb};
    ASSERT_TRUE(waitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); }, 5000ms));

    // A window on that display whatever video driver the caller's environment names (the
    // sanitizer runs set the dummy driver for their headless tests).
    const std::string env = "DISPLAY=" + d + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0";
    start("--scene platformer --frames 240 --record rec.json --dump window.json", env);
    // Keys and the mouse as a player gives them: walk right, jump, tap the screen, walk left, once
    // the window is there: looked for until it is mapped (a slow start waits longer, not a fixed time)
    // or the game has ended without one.
    const std::string xdo = "DISPLAY=" + d + " timeout " + std::to_string(20 * kSlowdown) + " xdotool ";
    bool ended = false;
    const bool shown = waitFor(
        [&] {
            if (::kill(pid, 0) != 0) return ended = true;
            return sh(xdo + "search --onlyvisible --name Tumblet >'" + (dir / "window.txt").string() + "' 2>/dev/null") == 0;
        },
        std::chrono::milliseconds(60000 * kSlowdown));
    ASSERT_FALSE(ended) << "the game ended without showing its window: " << read("err.txt");
    ASSERT_TRUE(shown) << "no window after " << 60 * kSlowdown << " s: " << read("err.txt");
    const std::string w = read("window.txt").substr(0, read("window.txt").find('\n'));
    sh(xdo + "windowfocus --sync " + w);
    ASSERT_EQ(sh(xdo + "keydown d sleep 0.6 key space sleep 0.3 keyup d mousemove --window " + w +
                 " 120 300 click 1 keydown a sleep 0.4 key j keyup a mousemove --window " + w + " 200 200"),
              0);
    ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "window.json") && fs::exists(dir / "rec.json"); },
                        std::chrono::milliseconds(15000 * kSlowdown)))
        << read("err.txt");
    waitFor([&] { return ::kill(pid, 0) != 0; }, std::chrono::milliseconds(3000 * kSlowdown));
    pid = -1;

    const json recording = json::parse(read("rec.json"));
    EXPECT_EQ(recording["scene"], "platformer");
    EXPECT_EQ(recording["frames"].size(), 240u);
    std::set<std::string> kinds;
    for (const auto& e : recording["events"])
        kinds.insert(e.contains("key") ? "key " + e["key"].get<std::string>() : e.contains("pointer") ? "pointer" : "other");
    EXPECT_TRUE(kinds.count("key D") && kinds.count("key Space") && kinds.count("key A") && kinds.count("pointer"))
        << recording["events"].dump();

    ASSERT_EQ(
        runGame(dir, "--headless --input '" + (dir / "rec.json").string() + "' --dump '" + (dir / "replay.json").string() + "'"),
        0)
        << read("err.txt");
    const json window = json::parse(read("window.json")), replay = json::parse(read("replay.json"));
    EXPECT_EQ(replay["frame"], 240);
    EXPECT_EQ(comparable(replay), comparable(window));

    // The same run without its events ends elsewhere: the keys and the mouse made the state.
    json still = recording;
    still["events"] = json::array();
    write(dir / "still.json", still.dump());
    ASSERT_EQ(runGame(dir, "--headless --input '" + (dir / "still.json").string() + "' --dump '" +
                               (dir / "still-dump.json").string() + "'"),
              0);
    EXPECT_NE(comparable(json::parse(read("still-dump.json"))), comparable(window));
}

/// Each world object's path, activity and place: what a replay must reach, leaving aside fields
/// whose dump form may grow and the screen's layout (objects under a canvas), which moves with
/// every change to the controls.
json places(const json& dump) {
    std::set<std::string> canvases;
    for (const auto& o : dump["objects"])
        for (const auto& c : o["components"])
            if (c["type"] == "Canvas") canvases.insert(o["path"].get<std::string>());
    json out = json::array();
    for (const auto& o : dump["objects"]) {
        const std::string path = o["path"];
        bool onScreen = false;
        for (const auto& c : canvases) onScreen = onScreen || path == c || path.starts_with(c + "/");
        if (!onScreen) out.push_back({path, o["activeInHierarchy"], o["position"]});
    }
    return out;
}

TEST_F(AuthoringTest, TheCheckedInMinuteOfPlayReplaysHeadlessToTheStateItsWindowReached) {
    // Made by scripts/record-platformer.sh: a minute of the platformer in a window under Xvfb,
    // played through xdotool, and the dump the window wrote at its end.
    const fs::path recording = EngineTest::fixtures() / "recordings/platformer-minute.json";
    const json window = json::parse(readFile(EngineTest::fixtures() / "recordings/platformer-minute.dump.json"));
    const json script = json::parse(readFile(recording));
    ASSERT_GE(script["frames"].size(), 3000u) << "about a minute of frames";
    ASSERT_EQ(runGame(dir, "--headless --input '" + recording.string() + "' --dump '" + (dir / "replay.json").string() + "'"), 0)
        << read("err.txt");
    const json replay = json::parse(read("replay.json"));
    EXPECT_EQ(replay["scene"], window["scene"]);
    EXPECT_EQ(replay["frame"], window["frame"]);
    EXPECT_GT(places(window).size(), 20u);
    EXPECT_EQ(places(replay), places(window));
}

TEST_F(AuthoringTest, TheEditorsCommandsFindTheSceneOfTheOpenMapAndTheProjectNamesThem) {
    const fs::path assets = dir / "assets";
    write(assets / "scenes/level.json", R"({"objects": [{"name": "Holder", "children": [
        {"name": "Level", "components": [{"type": "TileMap", "map": "maps/level.tmj"}]}]}]})");
    write(assets / "templates/Platform.json",
          R"({"name": "Platform", "components": [{"type": "BoxCollider2D", "size": [3, 0.5]}]})");
    write(assets / "maps/level.tmj", platformMap(64));
    write(assets / "maps/loose.tmj", platformMap(64));
    const std::string common = "--assets '" + assets.string() + "' ";

    EXPECT_EQ(runGame(dir, common + "--check-map '" + (assets / "maps/level.tmj").string() + "'"), 0) << read("err.txt");
    EXPECT_THAT(read("out.txt"), HasSubstr("scene \"level\": no problems found"));
    EXPECT_EQ(runGame(dir, common + "--headless --frames 2 --map '" + (assets / "maps/level.tmj").string() + "' --dump '" +
                               (dir / "d.json").string() + "'"),
              0)
        << read("err.txt");
    EXPECT_EQ(json::parse(read("d.json"))["scene"], "level");
    EXPECT_EQ(runGame(dir, common + "--headless --map '" + (assets / "maps/loose.tmj").string() + "'"), 2);
    EXPECT_THAT(read("err.txt"), HasSubstr("no scene in"));
    EXPECT_EQ(runGame(dir, common + "--headless --map /etc/hostname"), 2);
    EXPECT_THAT(read("err.txt"), HasSubstr("is not inside the assets folder"));

    write(assets / "maps/level.tmj", platformMap(64).replace(platformMap(64).find("\"Platform\", \"x\""), 10, "\"Platfrm\""));
    EXPECT_EQ(runGame(dir, common + "--check-map '" + (assets / "maps/level.tmj").string() + "'"), 1);
    EXPECT_THAT(read("out.txt"), HasSubstr("assets/maps/level.tmj: /layers/0/objects/0/type: the class \"Platfrm\""));

    ASSERT_EQ(runGame(dir, common + "--export-tiled-project '" + (dir / "project").string() + "'"), 0) << read("err.txt");
    const json project = json::parse(read("project/tumblet.tiled-project"));
    EXPECT_EQ(project["propertyTypes"][0]["name"], "Platform");
    ASSERT_EQ(project["commands"].size(), 2u);
    EXPECT_EQ(project["commands"][0]["command"],
              fs::canonical(std::string(TUMBLET_BINARY_DIR) + "/app/tumblet/tumblet").string());
    EXPECT_THAT(project["commands"][1]["arguments"].get<std::string>(), HasSubstr("--check-map %mapfile"));
    EXPECT_TRUE(fs::exists(dir / "project/tumblet-objecttypes.json"));
}

}  // namespace
}  // namespace tumblet::test
