// The real game executable in a window (Xvfb, or SDL's dummy video driver when there is no X server
// at all): the demo scene's screenshot shows shapes and the Chinese title; on an X server with SDL's
// OpenGL renderer, a scene opened by the game after the first shows its pictures. Without any display SDL
// falls back to its offscreen driver (EGL on the CPU): there the game's memory stays bounded and it
// paces its own frames.

#include "tests/support/EngineTest.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdlib>
#include <fstream>
#include <set>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace tumblet::test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif

/// The sanitizer options for a game run that draws through a real OpenGL driver. The driver keeps
/// allocations for the life of the process in modules it unloads at exit, where no suppression can
/// name them; leaks are found by the headless runs, which draw nothing.
std::string driverSanitizerOptions() {
    if (!kAddressSanitized) return {};
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (options && *options ? std::string(options) + ":" : "") + "detect_leaks=0";
}

// Starts the built game as a separate process, lets it save a screenshot and examines the picture.
// The ways to get a display are tried in order until one exits with 0 and leaves a file; if none
// does, the test is skipped and not failed. The pixel checks are broad limits on shape, number of
// colours and amount of title colour, not a comparison with a stored picture. Whatever the game
// writes goes to a temporary folder.
int run(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code. A process ended by a signal gives -1,
    // which the callers take as a failure like any other.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Ways to draw here, best first.
std::vector<std::string> drawingPrefixes() {
    std::vector<std::string> p;
    // Ends with a space because the next part of the command is appended directly.
    const std::string soft = "env SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy ";
    if (std::getenv("DISPLAY")) p.push_back(soft);
    else if (run("command -v xvfb-run >/dev/null 2>&1") == 0) p.push_back("xvfb-run -a -s '-screen 0 1080x1920x24' " + soft);
    // Added in every case and last, so there is something to try even without an X server.
    p.push_back("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ");
    return p;
}

// Correct only for surfaces with 4 bytes a pixel, so the screenshot is converted before it is
// read.
Uint32 pixelAt(const SDL_Surface& s, int x, int y) { return static_cast<const Uint32*>(s.pixels)[y * s.pitch / 4 + x]; }

/// A screenshot of SCENE after FRAMES frames through the real executable (extra options after
/// it), as 32-bit RGBA; nullptr when nothing here can open a window.
SDL_Surface* screenshot(const fs::path& dir, const std::string& scene, int frames, const std::string& extra = "") {
    const fs::path png = dir / (scene + ".png");
    for (const std::string& prefix : drawingPrefixes()) {
        const std::string cmd = prefix + TUMBLET_BINARY_DIR "/app/tumblet/tumblet --scene " + scene + " --frames " +
                                std::to_string(frames) + " --screenshot " + png.string() + " --data-dir " +
                                (dir / "data").string() + " " + extra + " 2>" + (dir / "err.txt").string();
        if (run(cmd) == 0 && fs::exists(png)) {
            SDL_Surface* loaded = IMG_Load(png.string().c_str());
            if (!loaded) return nullptr;
            SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
            return s;
        }
    }
    return nullptr;
}

TEST(Windowed, TheDemoScreenshotShowsShapesAndTheChineseTitle) {
    const fs::path dir = makeTempDir("tumblet-window");
    SDL_Surface* s = screenshot(dir, "demo", 10);
    if (!s) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no way to open a window here (neither X, Xvfb nor SDL's dummy driver)";
    }
    EXPECT_GT(s->h, s->w) << "the demo is portrait";
    EXPECT_NEAR(static_cast<double>(s->w) / s->h, 1080.0 / 1920.0, 0.01);

    std::set<Uint32> colours;
    for (int y = 0; y < s->h; y += 2)
        for (int x = 0; x < s->w; x += 2) {
            Uint8 r, g, b;
            SDL_GetRGB(pixelAt(*s, x, y), s->format, &r, &g, &b);
            colours.insert((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
        }
    EXPECT_GE(colours.size(), 12u) << "a blank or nearly blank picture";

    // The title "你好，世界" (#ffd84a) is laid out 70..220 reference pixels below the top, centred.
    const int y0 = s->h * 70 / 1920, y1 = s->h * 220 / 1920, x0 = s->w / 5, x1 = s->w * 4 / 5;
    int ink = 0, area = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(pixelAt(*s, x, y), s->format, &r, &g, &b);
            ++area;
            ink += std::abs(r - 255) + std::abs(g - 216) + std::abs(b - 74) < 90;
        }
    EXPECT_GT(ink, area / 50) << "no title glyphs";
    EXPECT_LT(ink, area / 2) << "the title area is a solid block, not glyphs";
    SDL_FreeSurface(s);
    fs::remove_all(dir);
}

// Pictures without an alpha channel (the rooms' floor and door are RGB PNGs) show as opaque
// pictures: the room the hero starts in covers most of the window, not the dark background.
TEST(Windowed, PicturesWithoutAlphaShowOpaque) {
    const fs::path dir = makeTempDir("tumblet-window-rgb");
    SDL_Surface* s = screenshot(dir, "rooms", 10, "--seed 5 --window 540x960");
    if (!s) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no way to open a window here (neither X, Xvfb nor SDL's dummy driver)";
    }
    int background = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(pixelAt(*s, x, y), s->format, &r, &g, &b);
            background += r == 0x10 && g == 0x14 && b == 0x1f;  // the scene's backgroundColor
        }
    EXPECT_LT(background, s->w * s->h / 2) << "the floor pictures are missing";
    SDL_FreeSurface(s);
    fs::remove_all(dir);
}

#ifndef __EMSCRIPTEN__  // the browser build has no game executable to start
/// How to run the game in a window of a real X server with SDL's renderer `driver` ("opengl"; empty:
/// the game's own choice, OpenGL ES 2 where there is one) at its own defaults: on the display of
/// DISPLAY, else on an Xvfb of its own; empty where there is neither.
std::string x11Prefix(const std::string& driver) {
    const std::string env = "env -u SDL_RENDER_OPENGL_SHADERS " +
                            (driver.empty() ? std::string("-u SDL_RENDER_DRIVER") : "SDL_RENDER_DRIVER=" + driver) +
                            " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy " + driverSanitizerOptions() + " ";
    if (std::getenv("DISPLAY")) return env;
    if (run("command -v xvfb-run >/dev/null 2>&1") == 0) return "xvfb-run -a -s '-screen 0 1080x1920x24' " + env;
    return "";
}

// The pictures of a scene that the game opens by its own scene change show their textures: SDL's
// OpenGL renderer run without its shader programs drew every picture of a scene loaded after the
// first as a plain box of its tint. The title menu's More games button opens the games list, whose
// tile pictures each hold several colours. On the desktop OpenGL renderer and on the one the game
// picks itself (OpenGL ES 2).
class WindowedRenderer : public testing::TestWithParam<const char*> {};

TEST_P(WindowedRenderer, PicturesOfASceneOpenedByTheGameShowTheirTextures) {
    const fs::path dir = makeTempDir("tumblet-window-later");
    const std::string prefix = x11Prefix(GetParam());
    if (prefix.empty()) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no X server here (neither DISPLAY nor xvfb-run)";
    }
    const std::string exe = "timeout 60 " TUMBLET_BINARY_DIR "/app/tumblet/tumblet";
    const std::string common = " --window 540x960 --data-dir " + (dir / "data").string();
    auto rectOf = [](const nlohmann::json& dump, const std::string& path) {
        for (const auto& o : dump["objects"])
            if (o["path"] == path && o.contains("screenRect")) return o["screenRect"].get<std::array<float, 4>>();
        return std::array<float, 4>{};
    };
    // Where the button is: the title menu laid out headless for the same window.
    const fs::path startDump = dir / "start.json";
    ASSERT_EQ(run(exe + " --headless --scene start --frames 3 --dump " + startDump.string() + common + " >/dev/null 2>&1"), 0);
    const auto button = rectOf(nlohmann::json::parse(readFile(startDump)), "Canvas/MoreGames");
    ASSERT_GT(button[2], 0) << "no More games button on the title menu";
    const float bx = button[0] + button[2] / 2, by = button[1] + button[3] / 2;
    std::ofstream(dir / "tap.json") << "[{\"frame\": 20, \"pointer\": \"down\", \"screen\": [" << bx << ", " << by
                                    << "]}, {\"frame\": 22, \"pointer\": \"up\", \"screen\": [" << bx << ", " << by << "]}]";

    const fs::path png = dir / "games.png", dump = dir / "games.json", err = dir / "err.txt";
    const int status = run(prefix + exe + " --scene start --frames 60 --input " + (dir / "tap.json").string() + " --screenshot " +
                           png.string() + " --dump " + dump.string() + common + " 2>" + err.string());
    const std::string errors = readFile(err);
    if (status != 0 && (errors.find("cannot start SDL video") != std::string::npos ||
                        errors.find("cannot open a window") != std::string::npos)) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no window on the X server here: " << errors;
    }
    ASSERT_EQ(status, 0) << errors;
    const auto games = nlohmann::json::parse(readFile(dump));
    ASSERT_EQ(games["scene"], "games") << "the tap on More games did not open the games list";
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);

    int pictures = 0;
    for (const auto& o : games["objects"]) {
        const std::string path = o["path"];
        if (!path.starts_with("Canvas/Tiles/") || !path.ends_with("/Picture")) continue;
        const auto r = rectOf(games, path);
        // Dump rectangles have their origin at the lower left, the picture's rows run from the top.
        const int x0 = static_cast<int>(r[0]) + 2, x1 = static_cast<int>(r[0] + r[2]) - 2;
        const int y0 = s->h - static_cast<int>(r[1] + r[3]) + 2, y1 = s->h - static_cast<int>(r[1]) - 2;
        ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= s->w && y1 <= s->h && x0 < x1 && y0 < y1) << path << " is off the window";
        std::set<Uint32> colours;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Uint8 red, green, blue;
                SDL_GetRGB(pixelAt(*s, x, y), s->format, &red, &green, &blue);
                colours.insert((red >> 4) << 8 | (green >> 4) << 4 | (blue >> 4));
            }
        EXPECT_GE(colours.size(), 6u) << path << " shows " << colours.size() << " colours: a plain box, not its picture";
        ++pictures;
    }
    EXPECT_GE(pictures, 6) << "the games list's tiles have no pictures";
    SDL_FreeSurface(s);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Windowed, WindowedRenderer, testing::Values("opengl", ""),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "GamesOwnChoice");
                         });

/// One run of the game on SDL's offscreen video driver, as a player without any display starts it.
struct OffscreenRun {
    int status = -1;
    long peakKb = 0;  // the largest resident size the run reached
    std::string out, err;
    /// Whether nothing here opens an offscreen window (no EGL, or an SDL without the driver).
    bool unavailable() const {
        return status != 0 &&
               (err.find("cannot start SDL video") != std::string::npos || err.find("cannot open a window") != std::string::npos);
    }
};

OffscreenRun runOffscreen(const fs::path& dir, std::vector<std::string> args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") && !v.starts_with("SDL_VIDEODRIVER=") &&
            !v.starts_with("SDL_AUDIODRIVER=") && !v.starts_with("SDL_RENDER_DRIVER=") &&
            !(kAddressSanitized && v.starts_with("ASAN_OPTIONS=")))
            env.emplace_back(v);
    }
    if (kAddressSanitized) env.push_back(driverSanitizerOptions());
    env.emplace_back("SDL_VIDEODRIVER=offscreen");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    // A run that hangs is ended: the test bounds its own time.
    args.insert(args.begin(), {"timeout", "60", TUMBLET_BINARY_DIR "/app/tumblet/tumblet"});
    args.insert(args.end(), {"--data-dir", (dir / "data").string()});
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    OffscreenRun run;
    pid_t pid = 0;
    if (posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        // The usage of `timeout` includes the game it waited for.
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.peakKb = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

// The offscreen driver's present neither shows nor flushes anything: a game that left it at that
// had the driver keep every frame's drawing, 300 to 400 KB a frame of the start scene (275 MB more
// for 750 more frames). Nine times the frames now take little more: the peaks of unpaced runs
// differ by up to about 45 MB from run to run, where the old build grew by hundreds of MB.
TEST(Windowed, OffscreenMemoryDoesNotGrowWithTheFrames) {
    if (kAddressSanitized) GTEST_SKIP() << "the sanitizer holds freed memory back, so peaks tell nothing";
    const fs::path dir = makeTempDir("tumblet-offscreen");
    auto peak = [&](int frames) {
        // Screenshot runs step their frames as fast as they can, unpaced.
        return runOffscreen(
            dir, {"--scene", "start", "--frames", std::to_string(frames), "--screenshot", (dir / "shot.png").string()});
    };
    const OffscreenRun few = peak(300);
    if (few.unavailable()) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no offscreen video driver here: " << few.err;
    }
    ASSERT_EQ(few.status, 0) << few.err;
    const OffscreenRun many = peak(2700);
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_LT(many.peakKb - few.peakKb, 96 * 1024)
        << "peak " << few.peakKb << " KB after 300 frames, " << many.peakKb << " KB after 2700";
    fs::remove_all(dir);
}

// Nor does it wait for the drawing it was handed: a game that only flushed after each present ran
// ahead of the driver's drawing threads while its frames went unpaced, and the driver kept every
// frame it had queued meanwhile for later frames, about 30 MB more after 300 frames in a phone-sized
// window than after 5. The game waits for each frame's drawing where no display shows it.
TEST(Windowed, OffscreenDrawingDoesNotFallBehindTheFrames) {
    if (kAddressSanitized) GTEST_SKIP() << "the sanitizer holds freed memory back, so peaks tell nothing";
    const fs::path dir = makeTempDir("tumblet-offscreen-behind");
    auto peak = [&](int frames) {
        return runOffscreen(dir, {"--scene", "start", "--window", "1080x1920", "--frames", std::to_string(frames), "--screenshot",
                                  (dir / "shot.png").string()});
    };
    const OffscreenRun few = peak(5);
    if (few.unavailable()) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no offscreen video driver here: " << few.err;
    }
    ASSERT_EQ(few.status, 0) << few.err;
    const OffscreenRun many = peak(300);
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_LT(many.peakKb - few.peakKb, 12 * 1024)
        << "peak " << few.peakKb << " KB after 5 frames, " << many.peakKb << " KB after 300";
    fs::remove_all(dir);
}

// The offscreen renderer says it waits for vsync and returns from every present at once: the game
// finds that out from its frames and holds them near 60 a second itself.
TEST(Windowed, OffscreenFramesArePacedByTheGame) {
    const fs::path dir = makeTempDir("tumblet-offscreen-pace");
    const OffscreenRun run = runOffscreen(dir, {"--scene", "start", "--frames", "90"});
    if (run.unavailable()) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no offscreen video driver here: " << run.err;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE((run.out + run.err).find("presenting does not wait for the display"), std::string::npos) << run.err;
    fs::remove_all(dir);
}

#endif

}  // namespace
}  // namespace tumblet::test
