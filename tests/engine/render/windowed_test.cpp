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

TEST(Windowed, TheDemoScreenshotShowsShapesAndTheChineseTitle) {
    const fs::path dir = makeTempDir("tumblet-window");
    const fs::path png = dir / "out.png";
    bool drawn = false;
    for (const std::string& prefix : drawingPrefixes()) {
        const std::string cmd = prefix + TUMBLET_BINARY_DIR "/app/tumblet/tumblet --scene demo --frames 10 --screenshot " +
                                png.string() + " --data-dir " + (dir / "data").string() + " 2>" + (dir / "err.txt").string();
        // An exit code of 0 is not enough: the picture must be there as well.
        if (run(cmd) == 0 && fs::exists(png)) {
            drawn = true;
            break;
        }
    }
    if (!drawn) {
        // Cleaned up first, because GTEST_SKIP leaves the test.
        fs::remove_all(dir);
        GTEST_SKIP() << "no way to open a window here (neither X, Xvfb nor SDL's dummy driver)";
    }
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The loaded picture is no longer needed whether or not the conversion worked, so it is freed
    // before the check.
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->h, s->w) << "the demo is portrait";
    EXPECT_NEAR(static_cast<double>(s->w) / s->h, 1080.0 / 1920.0, 0.01);

    std::set<Uint32> colours;
    for (int y = 0; y < s->h; y += 2)
        for (int x = 0; x < s->w; x += 2) {
            Uint8 r, g, b;
            SDL_GetRGB(pixelAt(*s, x, y), s->format, &r, &g, &b);
            // Keeps the upper four bits of each channel, so slight shading does not count as a new
            // colour. For example (255, 216, 74) becomes 0xFD4.
            colours.insert((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
        }
    EXPECT_GE(colours.size(), 12u) << "a blank or nearly blank picture";

    // The title "你好，世界" (#ffd84a) is laid out 70..220 reference pixels below the top, centred.
    const int y0 = s->h * 70 / 1920, y1 = s->h * 220 / 1920, x0 = s->w / 5, x1 = s->w * 4 / 5;
    // In a 1080 x 1920 picture the band covers rows 70 to 219 and columns 216 to 863.
    int ink = 0, area = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(pixelAt(*s, x, y), s->format, &r, &g, &b);
            ++area;
            // A pixel is ink if its three channels together differ by less than 90 from the title
            // colour (255, 216, 74).
            ink += std::abs(r - 255) + std::abs(g - 216) + std::abs(b - 74) < 90;
        }
    // Glyphs must cover more than 2 percent and less than half of the band. Of 648 * 150 = 97200
    // pixels that is more than 1944 and fewer than 48600.
    EXPECT_GT(ink, area / 50) << "no title glyphs";
    EXPECT_LT(ink, area / 2) << "the title area is a solid block, not glyphs";
    SDL_FreeSurface(s);
    fs::remove_all(dir);
}

} // namespace
} // namespace tumblet::test
