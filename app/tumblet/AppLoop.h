#pragma once
// A running app as its platform drives it: opened once (the window, or the headless runner), then
// stepped one frame at a time until it is done. No step blocks: natively runLoop calls step() in a
// plain loop, waiting until nextStepAt() between steps (MainLoopNative.cpp); in the browser the
// page calls it framesPerSecond() times a second (MainLoopWeb.cpp), and the page gets control back
// between two steps. The first steps of an app wait for its data folder (DataFiles::ready(): in
// the browser it loads from the page's storage) before the scene opens.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tumblet::app {

class AppLoop {
public:
    virtual ~AppLoop() = default;
    /// Runs one frame (or waits one, before the data folder is ready); false once the app is done,
    /// and status() is then its exit status.
    virtual bool step() = 0;
    virtual int status() const = 0;
    /// How often the platform calls step() where it paces the calls: 60 for a window; 0 for as
    /// fast as it can.
    virtual int framesPerSecond() const { return 60; }
    /// Natively, the earliest time of the next step (the default: at once).
    virtual std::chrono::steady_clock::time_point nextStepAt() const { return {}; }
};

/// Whether the files of the scene `name` are all there (natively always; in the browser the page
/// fetches a scene's packs the first time it is asked and says yes once they are in). The window
/// loop gates the engine's scene loads on it.
bool sceneFilesReady(const std::string& name);

/// A loop that is done before its first frame, with `status` (an app that could not open).
std::unique_ptr<AppLoop> finishedLoop(int status);

/// Steps `loop` until it is done, then destroys it and returns `atEnd(status)`. In the browser the
/// page steps it: this call does not return, and the program exits with atEnd's value at the end.
int runLoop(std::unique_ptr<AppLoop> loop, const std::function<int(int)>& atEnd);

}  // namespace tumblet::app
