#pragma once
// --watch: a level author's live reload. Every asset file the running scene read (scene, map,
// tileset, object and game templates, animation controllers and clips, sprite sheets, sounds,
// settings) is watched through the operating system (inotify on Linux: one watch per folder, read
// without blocking once a frame). When one of them changes, the scene loads again from the files
// within a fraction of a second, in the same process: the main camera and the objects tagged
// "Player" keep their places where the new scene still has them at the same paths. A file that
// no longer loads leaves the previous scene running and its error (file and place) shown over the
// frame until a later write mends it. Not in the browser (nothing to watch there).

#include <memory>
#include <string>

namespace tumblet {
class Engine;
}

namespace tumblet::app {

class SceneWatch {
public:
    /// Starts watching what `engine` loads from now on; nullptr where files cannot be watched
    /// (the reason on standard error).
    static std::unique_ptr<SceneWatch> open(Engine& engine);
    virtual ~SceneWatch() = default;

    /// Before each frame: takes the operating system's notices of changed files (never waits) and
    /// reloads the scene once they have settled. True when it tried a reload.
    virtual bool poll() = 0;
    /// The error of the last reload, shown over the frame; empty when the scene loaded.
    virtual const std::string& error() const = 0;
    /// How many reloads were tried.
    virtual int reloads() const = 0;
};

}  // namespace tumblet::app
