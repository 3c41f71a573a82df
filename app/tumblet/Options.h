#pragma once
// Launcher options of the game executable (see README.md for the full list).

#include "app/tumblet/AppLoop.h"

#include <optional>
#include <string>

namespace tumblet {
class ScriptedInput;
}

namespace tumblet::app {

struct Options {
    bool headless = false;
    std::string scene = "start";
    int frames = -1;         ///< -1: until quit (windowed) / 600 frames (headless)
    double dt = 1.0 / 60.0;  ///< headless frame length in seconds
    std::optional<unsigned> seed;
    std::string inputFile;
    std::string dumpFile;
    int dumpFrame = -1;  ///< headless: write the dump after this frame (-1: after the last)
    std::string dataDir;
    std::string assetsDir;
    std::string language;
    std::string screenshot;    ///< windowed: PNG written after `frames` frames, then quit
    int screenshotFrame = -1;  ///< windowed: write the PNG after this frame instead, and run on
    std::string netServer;     ///< HOST:PORT
    std::string roomServer;    ///< HOST:PORT of the room server
    bool realtime = false;
    bool verbose = false;  ///< detail lines of the debug log (a rhythm note's each frame) on the console too
    bool help = false;
    /// --window WxH: the window's size, or headless the screen the scene lays out for (0: the
    /// scene's reference resolution, or what fits the desktop).
    int windowWidth = 0, windowHeight = 0;
    std::string checkScene;          ///< --check-scene NAME: list the scene's faults instead of running it
    bool listClasses = false;        ///< --list-classes: list the registered classes and where they are used
    bool sceneGiven = false;         ///< --scene was given (a recorded script's scene does not override it)
    std::string mapFile;             ///< --map FILE: open the scene that shows this map
    std::string checkMap;            ///< --check-map FILE: check the scene that shows this map
    std::string exportTiledProject;  ///< --export-tiled-project DIR
    bool watch = false;              ///< --watch: reload the scene when a file it loaded changes (native)
    std::string recordFile;          ///< --record FILE: write what the window received as an input script
};

/// Parses argv; returns an error message (empty on success).
std::string parseOptions(int argc, char** argv, Options& out);
const char* usage();

/// Sets the process-wide settings that options change (data folder, assets, language).
void applyGlobalOptions(const Options& o);

/// Reads the --input script into `script`; returns an error message (empty on success).
std::string loadInputScript(const std::string& file, tumblet::ScriptedInput& script);

/// --export-tiled-project DIR: writes the map editor's project of the game's classes; 0, or 2
/// when it cannot be written.
int runExportTiledProject(const Options& o, const char* argv0);
/// --map / --check-map FILE: the scene whose tile map is that file, set as the scene to open or to
/// check; an error message (empty on success).
std::string resolveMapOption(Options& o);

/// The headless runner, opened (its input script read) and ready to step (runLoop).
std::unique_ptr<AppLoop> openHeadless(const Options& o);
/// --check-scene: prints the scene's faults; 0 when there are none, 1 when there are, 2 for no such scene.
int runCheckScene(const Options& o);
/// --list-classes: prints each registered class with the scenes and templates that use it; 0, or 2
/// when an assets file cannot be read (ListClasses.cpp).
int runListClasses();
/// The window on the scene, opened and ready to step (runLoop); a loop done at once with status 2
/// when the scene or the window cannot be opened (the reason is on standard error).
std::unique_ptr<AppLoop> openWindowed(const Options& o);

}  // namespace tumblet::app
