// The window's verdict on whether its presents wait for the display, from the intervals between
// frames: a renderer that claims vsync and returns at once gets the game's own pacing; a display
// that does wait keeps it, through scene loads and missed refreshes.

#include "app/tumblet/PresentPacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tumblet::app {
namespace {

constexpr double kMs = 0.001;

/// `pattern` repeated over `frames` frames.
std::vector<double> repeat(std::vector<double> pattern, int frames) {
    std::vector<double> out;
    for (int i = 0; i < frames; ++i) out.push_back(pattern[static_cast<std::size_t>(i) % pattern.size()]);
    return out;
}

TEST(PresentPacing, TheGamePacesWhereThePresentsDoNotWait) {
    struct Case {
        std::string name;
        bool vsync;
        int refreshRate;
        std::vector<double> intervals;
        bool gamePaces;
    } cases[] = {
        {"no vsync: paced from the start", false, 60, {}, true},
        {"a 60 Hz display that waits", true, 60, repeat({16.7 * kMs}, 300), false},
        {"a 120 Hz display that waits", true, 120, repeat({8.3 * kMs}, 300), false},
        {"frames slower than the display need no pacing", true, 60, repeat({40 * kMs}, 300), false},
        {"missed refreshes now and then", true, 60, repeat({16.7 * kMs, 16.7 * kMs, 33.3 * kMs}, 300), false},
        // A driver queues a few frames before its presents start to wait.
        {"a swap chain filling first", true, 60,
         [] {
             auto v = repeat({0.2 * kMs}, 3);
             for (double d : repeat({16.7 * kMs}, 297)) v.push_back(d);
             return v;
         }(),
         false},
        {"presents that return at once", true, 60, repeat({0.3 * kMs}, 300), true},
        {"an unknown refresh rate is taken as 60 Hz", true, 0, repeat({2 * kMs}, 300), true},
        {"scene loads among presents that return at once", true, 60, repeat({0.5 * kMs, 0.5 * kMs, 400 * kMs}, 300), true},
        {"presents that stop waiting later (a hidden window)", true, 60,
         [] {
             auto v = repeat({16.7 * kMs}, 200);
             for (double d : repeat({0.1 * kMs}, 100)) v.push_back(d);
             return v;
         }(),
         true},
    };
    for (const Case& c : cases) {
        PresentPacing pacing(c.vsync, c.refreshRate);
        int verdicts = 0;
        for (double d : c.intervals) verdicts += pacing.frameTook(d);
        EXPECT_EQ(pacing.gamePaces(), c.gamePaces) << c.name;
        // The caller logs the change once, and only a change.
        EXPECT_EQ(verdicts, c.vsync && c.gamePaces ? 1 : 0) << c.name;
    }
}

TEST(PresentPacing, OneSampleDecides) {
    PresentPacing pacing(true, 60);
    for (std::size_t i = 0; i + 1 < PresentPacing::kSample; ++i) EXPECT_FALSE(pacing.frameTook(0.1 * kMs));
    EXPECT_FALSE(pacing.gamePaces()) << "decided before a whole sample";
    EXPECT_TRUE(pacing.frameTook(0.1 * kMs));
    EXPECT_TRUE(pacing.gamePaces());
    EXPECT_DOUBLE_EQ(pacing.median(), 0.1 * kMs);
}

}  // namespace
}  // namespace tumblet::app
