/*
 * Turns the command line into an Options value, then hands the process-wide part of it to the
 * engine. parseOptions walks the arguments once, left to right, writes into the caller's struct
 * and returns the first error as a message, or an empty string on success. Checks that involve
 * more than one option wait until the walk is over, so the order of the arguments does not matter
 * to them. applyGlobalOptions is a separate, later step, so parsing itself changes no engine
 * setting.
 */
#include "app/tumblet/Options.h"

#include "engine/assets/Assets.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/net/RoomService.h"
#include "engine/net/codec/Endpoint.h"
#include "game/net/NetSettings.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tumblet::app {
namespace {

/// What is wrong with a folder given to --assets (empty when it can be an assets folder). Checked
/// before any scene is looked for, so the message names the folder the user typed.
std::string assetsFolderProblem(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overload does not throw on a bad path; a missing folder comes back as a
    // status for which exists() is false.
    const fs::file_status st = fs::status(dir, ec);
    std::string problem;
    // The first test that fails gives the message, from general to specific: an empty folder also
    // lacks scenes, so it has to be caught before the last test to be named as empty.
    if (!fs::exists(st)) problem = "no such folder";
    else if (!fs::is_directory(st)) problem = "is a file, not a folder";
    else if (fs::is_empty(dir, ec) && !ec) problem = "the folder is empty";
    else if (!fs::is_directory(fs::path(dir) / "scenes", ec)) problem = "holds no scenes folder, so it is not an assets folder";
    return problem.empty() ? problem : "--assets " + dir + ": " + problem;
}

/// "WxH" with each side in [kMinSide, kMaxSide] pixels.
bool parseWindowSize(const std::string& v, int& w, int& h) {
    constexpr long kMinSide = 64, kMaxSide = 8192;
    const auto x = v.find_first_of("xX");
    // Both sides must have text: "x2400" fails on x == 0 and "1080x" on x + 1 reaching the size.
    // "1080x2400" splits at 4 into "1080" and "2400".
    if (x == std::string::npos || x == 0 || x + 1 >= v.size()) return false;
    const std::string ws = v.substr(0, x), hs = v.substr(x + 1);
    // strtol alone would take signs, leading spaces and trailing text, so only digits pass here.
    // This also refuses a second x, as in "100x200x300", and five digits at most cannot overflow a
    // long.
    for (const std::string* part : {&ws, &hs})
        if (part->size() > 5 || part->find_first_not_of("0123456789") != std::string::npos) return false;
    const long wl = std::strtol(ws.c_str(), nullptr, 10), hl = std::strtol(hs.c_str(), nullptr, 10);
    if (wl < kMinSide || wl > kMaxSide || hl < kMinSide || hl > kMaxSide) return false;
    // Written only once both sides have passed, so a refused size leaves the caller's values as
    // they were.
    w = static_cast<int>(wl);
    h = static_cast<int>(hl);
    return true;
}

}  // namespace

const char* usage() {
    return "usage: tumblet [--scene NAME] [--frames N] [--screenshot FILE.png [--screenshot-frame N]] [--input FILE]\n"
           "       tumblet --headless --scene NAME --frames N [--dt SECONDS] [--seed N] [--input FILE]\n"
           "               [--dump FILE] [--dump-frame N] [--realtime]\n"
           "       tumblet --check-scene NAME   (lists what the scene leaves unset or names wrongly)\n"
           "       tumblet --list-classes       (each registered class and the scenes and templates using it)\n"
           "       tumblet --map FILE [--watch] | --check-map FILE   (the scene that shows a map made in Tiled)\n"
           "       tumblet --record FILE [--dump FILE]   (the window's input, replayed by --headless --input FILE)\n"
           "       tumblet --export-tiled-project DIR   (the map editor's project of the game's classes)\n"
           "common: [--window WxH] [--data-dir DIR] [--assets DIR] [--language TAG] [--net-server HOST:PORT]\n"
           "        [--room-server HOST:PORT] [--verbose]\n";
}

// A repeated option overwrites its earlier value. After an error, `o` keeps whatever was read
// before it, so it should not be used then.
std::string parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the next argument as it stands, even one that begins with a dash, and moves `i`
        // past it so that the loop does not read it as an option. At the end of the line it
        // returns false and leaves `out` alone.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--realtime") o.realtime = true;
        else if (a == "--list-classes") o.listClasses = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--scene") {
            if (!value(o.scene)) return "--scene needs a name";
            // Recorded apart from the name because a replayed recording brings its own scene,
            // which the headless runner uses only when none was given here.
            o.sceneGiven = true;
        } else if (a == "--watch") o.watch = true;
        else if (a == "--map") {
            if (!value(o.mapFile)) return "--map needs a map file";
        } else if (a == "--check-map") {
            if (!value(o.checkMap)) return "--check-map needs a map file";
        } else if (a == "--record") {
            if (!value(o.recordFile)) return "--record needs a file";
        } else if (a == "--export-tiled-project") {
            if (!value(o.exportTiledProject)) return "--export-tiled-project needs a folder";
        } else if (a == "--check-scene") {
            if (!value(o.checkScene)) return "--check-scene needs a scene name";
        } else if (a == "--input") {
            if (!value(o.inputFile)) return "--input needs a file";
        } else if (a == "--dump") {
            if (!value(o.dumpFile)) return "--dump needs a file";
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return "--data-dir needs a folder";
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return "--assets needs a folder";
        } else if (a == "--language") {
            if (!value(o.language)) return "--language needs a tag such as en-US";
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return "--screenshot needs a file";
        } else if (a == "--net-server") {
            // Parsed here only to refuse bad text early; the string is what is kept, and
            // applyGlobalOptions parses it again for host and port.
            if (!value(o.netServer) || !net::parseEndpoint(o.netServer)) return "--net-server needs HOST:PORT (port 1-65535)";
        } else if (a == "--room-server") {
            if (!value(o.roomServer) || !net::parseEndpoint(o.roomServer)) return "--room-server needs HOST:PORT (port 1-65535)";
        } else if (a == "--window") {
            if (!value(v) || !parseWindowSize(v, o.windowWidth, o.windowHeight))
                return "--window needs WIDTHxHEIGHT in pixels, each side 64 to 8192 (1080x2400)";
        } else if (a == "--frames") {
            if (!value(v)) return "--frames needs a number";
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "12a" leaves `end` on the "a".
            // Negative counts are refused because the headless runner reads them as "not given"
            // and falls back to the recording's length or 600.
            if (*end || n < 0) return "--frames needs a whole number, found " + v;
            o.frames = static_cast<int>(n);
        } else if (a == "--dump-frame" || a == "--screenshot-frame") {
            if (!value(v)) return std::string(a) + " needs a frame number";
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // Frames count from 1: the headless runner compares after adding one to its counter,
            // so a dump frame of 0 would never match.
            if (*end || n < 1) return std::string(a) + " needs a frame number from 1, found " + v;
            (a == "--dump-frame" ? o.dumpFrame : o.screenshotFrame) = static_cast<int>(n);
        } else if (a == "--dt") {
            if (!value(v)) return "--dt needs seconds";
            char* end = nullptr;
            const double d = std::strtod(v.c_str(), &end);
            // Written as !(d > 0) so that "nan", which strtod accepts, is refused too; d <= 0
            // would let it through. 1 passes, 0 and 1.5 do not.
            if (*end || !(d > 0) || d > 1) return "--dt needs seconds in (0, 1], found " + v;
            o.dt = d;
        } else if (a == "--seed") {
            if (!value(v)) return "--seed needs a number";
            char* end = nullptr;
            const unsigned long s = std::strtoul(v.c_str(), &end, 10);
            if (*end) return "--seed needs a whole number, found " + v;
            // Being set matters as well as the value: --seed 1 overrides a recording's seed, while
            // leaving the option out lets that seed stand.
            o.seed = static_cast<unsigned>(s);
        } else {
            return "unknown option " + std::string(a);
        }
    }
    if (!o.recordFile.empty() && o.headless) return "--record records a window's input: leave out --headless";
    // Skipped with --help, so that a wrong folder does not get in the way of it. An empty result
    // here is also the success result.
    if (!o.assetsDir.empty() && !o.help) return assetsFolderProblem(o.assetsDir);
    return {};
}

// Call this before anything that reads Assets::root(), such as resolveMapOption or runListClasses,
// or they look in the default folder. Text options left empty keep the engine's own setting, while
// verbosity is set either way.
void applyGlobalOptions(const Options& o) {
    if (!o.assetsDir.empty()) Assets::setRoot(o.assetsDir);
    if (!o.dataDir.empty()) DataFolder::set(o.dataDir);
    Log::setVerbose(o.verbose);
    if (!o.language.empty()) Application::setLocaleTag(o.language);
    if (!o.netServer.empty())
        if (auto server = net::parseEndpoint(o.netServer)) net::setServerOverride(server->host, server->port);
    if (!o.roomServer.empty())
        if (auto server = net::parseEndpoint(o.roomServer)) RoomSettings::setServerOverride(server->host, server->port);
}

}  // namespace tumblet::app
