#pragma once
// Shared set-up of the benchmark programs: one SDL window with its software renderer on the dummy
// video driver, and a data folder of a benchmark's own with the log silenced.

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tumblet::bench {

/// A window of `width` x `height` pixels and its renderer, on SDL's dummy video driver unless
/// SDL_VIDEODRIVER names another. Made once per program by dummyWindow().
struct DummyWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    DummyWindow(int width, int height) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", 0, 0, width, height, 0);
        renderer = SDL_CreateRenderer(window, -1, 0);
    }
    ~DummyWindow() {
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    DummyWindow(const DummyWindow&) = delete;
    DummyWindow& operator=(const DummyWindow&) = delete;
};

/// The program's one window; the size of the first call holds.
inline DummyWindow& dummyWindow(int width, int height) {
    static DummyWindow w(width, height);
    return w;
}

/// While it lives: a data folder of the benchmark's own under the system's temporary folder (so
/// that the saves of a run touch no player's file), and a silent log.
struct BenchFolder {
    explicit BenchFolder(const std::string& name) : path(std::filesystem::temp_directory_path() / name) {
        std::filesystem::create_directories(path);
        DataFolder::set(path);
        Log::setSilenced(true);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        Log::setSilenced(false);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::filesystem::path path;
};

}  // namespace tumblet::bench
