#pragma once
// One scripted play of the box-drop game, as a player would go through it: the title menu, the
// "150" button, dragging and releasing the ball, a few boxes tapped into its path, then waiting for
// the round to end. It drives the engine frame by frame, adding each pointer event to the scripted
// input just before the frame that reads it, so the play reacts to where the ball really is.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tumblet::demo {

struct DemoOptions {
    std::string level = "150";  ///< the menu button to press
    unsigned seed = 1;
    int taps = 4;            ///< boxes to tap into the ball's path
    double maxSeconds = 90;  ///< give up waiting for the round end after this long
    /// When set, frames are drawn with the SDL software renderer (540 x 960) and PNGs of the
    /// level in play (with fragments) and of the result panel are written here.
    std::optional<std::filesystem::path> screenshotDir;
    /// Puts the score at the level's target just before the round ends (shows the congratulations).
    bool reachTarget = false;
};

struct DemoResult {
    bool roundEnded = false;
    std::string scene;
    int score = 0;
    int stock = 0;
    int target = 0;
    int placed = 0;                  ///< boxes placed by the taps
    double seconds = 0;              ///< game time from the release to the round end
    std::vector<std::string> shown;  ///< result objects active at the end, in the ball's field order
    std::vector<std::string> hidden;
    std::vector<std::string> screenshots;  ///< files written
    std::vector<std::string> log;          ///< the engine's log lines
};

/// Plays once; throws std::runtime_error when a step of the play cannot be done (a scene missing an
/// object the play needs, a scene that fails to load).
DemoResult play(const DemoOptions& options);

}  // namespace tumblet::demo
