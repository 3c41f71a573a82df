// tumblet-demo: plays the box-drop game once without a window and prints how the round ended.
//
//   tumblet-demo [--level 150|300|500|1000] [--seed N] [--taps N] [--data-dir DIR] [--assets DIR]
//                [--language TAG] [--screenshots DIR [--reach-target]] [--log]
//
// It opens "start", presses the level's button, drags and releases the ball, taps a few boxes into
// its path and waits for the round end; then it prints the score, the stock left and which result
// objects are shown. The save file goes to a fresh temporary folder unless --data-dir is given, so
// a demo never touches a player's save.

#include "app/demo/DemoPlay.h"

#include "engine/assets/Assets.h"
#include "engine/assets/DataFiles.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

const char* kUsage =
    "usage: tumblet-demo [--level 150|300|500|1000] [--seed N] [--taps N] [--data-dir DIR] [--assets DIR]\n"
    "                    [--language TAG] [--screenshots DIR [--reach-target]] [--log]\n";

std::filesystem::path freshTempFolder() {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto p = std::filesystem::temp_directory_path() / ("tumblet-demo-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) return p;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

std::string joined(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : ", ") + i;
    return s.empty() ? "none" : s;
}

}  // namespace

int main(int argc, char** argv) {
    tumblet::demo::DemoOptions o;
    std::string dataDir;
    bool showLog = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        try {
            if (a == "--level" && value(v) && (v == "150" || v == "300" || v == "500" || v == "1000")) o.level = v;
            else if (a == "--seed" && value(v)) o.seed = static_cast<unsigned>(std::stoul(v));
            else if (a == "--taps" && value(v)) o.taps = std::stoi(v);
            else if (a == "--data-dir" && value(v)) dataDir = v;
            else if (a == "--assets" && value(v)) tumblet::Assets::setRoot(v);
            else if (a == "--language" && value(v)) tumblet::Application::setLocaleTag(v);
            else if (a == "--screenshots" && value(v)) o.screenshotDir = v;
            else if (a == "--reach-target") o.reachTarget = true;
            else if (a == "--log") showLog = true;
            else if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else {
                std::fprintf(stderr, "tumblet-demo: bad option %s\n%s", a.c_str(), kUsage);
                return 2;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "tumblet-demo: bad value for %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }

    tumblet::Log::setEcho(showLog);
    std::filesystem::path temp;
    try {
        if (dataDir.empty()) {
            temp = freshTempFolder();
            tumblet::DataFolder::set(temp);
        } else {
            tumblet::DataFolder::set(dataDir);
        }
        const tumblet::demo::DemoResult r = tumblet::demo::play(o);
        std::printf("scene: %s (target %d)\n", r.scene.c_str(), r.target);
        std::printf("round ended: %s after %.2f s of play\n", r.roundEnded ? "yes" : "no", r.seconds);
        std::printf("score: %d\n", r.score);
        std::printf("stock: %d (%d boxes tapped into play)\n", r.stock, r.placed);
        std::printf("shown: %s\n", joined(r.shown).c_str());
        std::printf("hidden: %s\n", joined(r.hidden).c_str());
        for (const auto& s : r.screenshots) std::printf("screenshot: %s\n", s.c_str());
        tumblet::DataFiles::flush();
        if (!temp.empty()) std::filesystem::remove_all(temp);
        return r.roundEnded ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tumblet-demo: %s\n", e.what());
        std::error_code ec;
        if (!temp.empty()) std::filesystem::remove_all(temp, ec);
        return 2;
    }
}
