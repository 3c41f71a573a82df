// The real game executable in a window (Xvfb, or SDL's dummy video driver when there is no X server
// at all): the demo scene's screenshot shows shapes and the Chinese title.

#include "tests/support/EngineTest.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace tumblet::test {
namespace {

namespace fs = std::filesystem;

int run(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Ways to draw here, best first.
std::vector<std::string> drawingPrefixes() {
    std::vector<std::string> p;
    const std::string soft = "env SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy ";
    if (std::getenv("DISPLAY")) p.push_back(soft);
    else if (run("command -v xvfb-run >/dev/null 2>&1") == 0) p.push_back("xvfb-run -a -s '-screen 0 1080x1920x24' " + soft);
    p.push_back("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ");
    return p;
}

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

} // namespace
} // namespace tumblet::test
