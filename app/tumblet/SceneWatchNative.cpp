/*
 * Reloads the running scene after a file it read changes on disk, noticed through inotify. A
 * resolve hook on Assets hands each resolved name to noteRead(), which remembers it and watches
 * its folder. poll() matches the kernel's notices against those names and, after a quiet spell,
 * calls reload(), which carries tagged objects' places over to the new scene. Names resolved
 * before the hook is set are not watched, so open() has to come before the scene loads.
 */
#include "app/tumblet/SceneWatch.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Dump.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace tumblet::app {
namespace {

using Clock = std::chrono::steady_clock;

/// Editors write a file in steps (truncate, write, rename): the reload waits this long after the
/// last notice, well inside the half second an author waits for.
constexpr auto kSettle = std::chrono::milliseconds(80);
/// Files watched at most (a scene reads a few hundred); folders likewise.
constexpr std::size_t kMaxFiles = 20000, kMaxFolders = 2000;

// Owns the inotify descriptor; the engine is held by reference and must outlive this object.
class InotifyWatch final : public SceneWatch {
public:
    InotifyWatch(Engine& engine, int fd) : m_engine(engine), m_fd(fd) {
        Assets::setResolveHook([this](std::string_view name) { noteRead(std::string(name)); });
    }
    ~InotifyWatch() override {
        // The hook captures `this`, so it must be gone before the object is. Closing the
        // descriptor drops its watches.
        Assets::setResolveHook({});
        ::close(m_fd);
    }

    bool poll() override {
        readNotices();
        if (!m_pending || Clock::now() < m_settleAt) return false;
        m_pending = false;
        reload();
        return true;
    }
    const std::string& error() const override { return m_error; }
    int reloads() const override { return m_reloads; }

private:
    // Watches the folder, not the file: a save that renames a new file into place would leave a
    // file's watch on the old inode. "scenes/start.json" gives the folder "scenes"; a name without
    // a slash gives "", the assets root.
    void noteRead(std::string name) {
        if (m_files.size() >= kMaxFiles || !m_files.insert(name).second) return;
        const auto slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
        if (m_folders.count(folder) || m_folders.size() >= kMaxFolders) return;
        const std::string path = (Assets::root() / folder).string();
        const int wd =
            inotify_add_watch(m_fd, path.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM);
        if (wd < 0) {
            Log::line("watch: cannot watch " + path + ": " + std::strerror(errno));
            // Remembering the failure keeps later files of this folder from trying and logging
            // again.
            m_folders[folder] = -1;
            return;
        }
        m_folders[folder] = wd;
        m_folderOf[wd] = folder;
    }

    void readNotices() {
        alignas(inotify_event) char buf[8192];
        // The bound keeps a flood of notices from holding up the frame; the rest stay queued for
        // the next poll.
        for (int reads = 0; reads < 64; ++reads) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) return;  // EAGAIN: nothing more now
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // Steps on before the checks, so that `continue` reaches the next event. `len`
                // counts the name's zero padding too, hence strnlen below.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (at > n || e->len == 0) continue;
                const auto it = m_folderOf.find(e->wd);
                if (it == m_folderOf.end()) continue;
                const std::string name =
                    (it->second.empty() ? std::string() : it->second + "/") + std::string(e->name, ::strnlen(e->name, e->len));
                if (!m_files.count(name)) continue;
                m_pending = true;
                // Each matching notice restarts the wait: taken at 0 and 50 ms, they allow a
                // reload from 130 ms on.
                m_settleAt = Clock::now() + kSettle;
                m_changed = name;
            }
        }
    }

    /// Where the camera and the player's objects stand, by path.
    std::map<std::string, std::pair<Vec3, Quat>> keptPlaces() const {
        std::map<std::string, std::pair<Vec3, Quat>> out;
        std::vector<const GameObject*> stack(m_engine.roots().begin(), m_engine.roots().end());
        // Stops once 64 places are held.
        while (!stack.empty() && out.size() < 64) {
            const GameObject* g = stack.back();
            stack.pop_back();
            if (g->tag() == "MainCamera" || g->tag() == "Player")
                out[SceneDump::pathOf(*g)] = {g->transform().position(), g->transform().rotation()};
            const Transform& t = g->transform();
            for (int i = 0; i < t.childCount(); ++i) stack.push_back(&t.getChild(i).gameObject());
        }
        return out;
    }

    // Descends only into objects whose path leads to the wanted one: "A/B" is sought under "A",
    // not under "AB". Null when the new scene has no such object.
    GameObject* atPath(const std::string& path) const {
        std::vector<GameObject*> stack(m_engine.roots().begin(), m_engine.roots().end());
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (SceneDump::pathOf(*g) == path) return g;
            if (!path.starts_with(SceneDump::pathOf(*g) + "/")) continue;
            const Transform& t = g->transform();
            for (int i = 0; i < t.childCount(); ++i) stack.push_back(&t.getChild(i).gameObject());
        }
        return nullptr;
    }

    void reload() {
        ++m_reloads;
        // Name and places are read before the load replaces the objects they come from.
        const std::string scene = m_engine.activeSceneName();
        const auto places = keptPlaces();
        Assets::clearCaches();
        try {
            m_engine.loadSceneNow(scene);
        } catch (const std::exception& e) {
            m_error = e.what();
            Log::line("watch: " + m_changed + " changed; the scene \"" + scene + "\" does not load: " + m_error);
            return;
        }
        for (const auto& [path, place] : places)
            if (GameObject* g = atPath(path)) {
                g->transform().setPosition(place.first);
                g->transform().setRotation(place.second);
            }
        // m_error still holds the previous attempt's error here, so this line must precede the
        // clear.
        if (!m_error.empty()) Log::line("watch: the scene \"" + scene + "\" loads again");
        m_error.clear();
        Log::line("watch: " + m_changed + " changed; reloaded the scene \"" + scene + "\"");
    }

    Engine& m_engine;
    int m_fd;
    std::set<std::string> m_files;
    // Folder to watch descriptor, -1 where the watch failed; m_folderOf is the inverse, without
    // the failures.
    std::map<std::string, int> m_folders;
    std::map<int, std::string> m_folderOf;
    bool m_pending = false;
    Clock::time_point m_settleAt;
    std::string m_changed, m_error;
    int m_reloads = 0;
};

}  // namespace

std::unique_ptr<SceneWatch> SceneWatch::open(Engine& engine) {
    // Non-blocking, so that readNotices() gets EAGAIN instead of stalling the frame when nothing
    // has changed.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "tumblet: --watch: cannot watch files: %s\n", std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<InotifyWatch>(engine, fd);
}

}  // namespace tumblet::app
