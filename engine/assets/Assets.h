#pragma once
// The assets folder (scenes/, templates/, Resources/, fonts, sounds, sprites) and the app's
// persistent data folder. Asset names are relative names inside the assets folder ("150",
// "Xml/文本表"): an absolute name or one containing ".." is refused, so no launcher option or scene
// field can open a file outside it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tumblet {

class Assets {
public:
    /// The assets folder in use. Default: "assets" beside the executable, else the source tree's.
    static const std::filesystem::path& root();
    static void setRoot(std::filesystem::path root);

    /// Whether `name` is a safe relative asset name (not empty, not absolute, no "..").
    static bool isSafeName(std::string_view name);
    /// root() / name; throws LoadError for an unsafe name.
    static std::filesystem::path resolve(std::string_view name);
    static bool exists(std::string_view name);
    /// The whole file as bytes; throws LoadError naming the file when it is missing or unreadable.
    static std::string readText(std::string_view name);
    /// Like readText, but nullopt when the file does not exist.
    static std::optional<std::string> tryReadText(std::string_view name);

    /// Calls `hook` with every name resolve() is given (so with every asset file read): a live
    /// reload watches the files a scene loaded. One hook; an empty one removes it. Main thread.
    static void setResolveHook(std::function<void(std::string_view name)> hook);

    /// Readers that keep what they read (templates, sprites, maps, clips ...) register how to forget
    /// it; clearCaches() makes every later load read the files afresh (a live reload).
    static void addCache(std::function<void()> clear);
    static void clearCaches();
    /// How many times clearCaches() ran: holders of device copies (a mixer's decoded sounds) that
    /// cannot drop them at once compare it to know theirs are stale.
    static unsigned cacheGeneration();
};

/// The app's persistent data folder (the save file lives there).
class DataFolder {
public:
    /// Default: $XDG_DATA_HOME/tumblet, else ~/.local/share/tumblet, else ./tumblet-data.
    static const std::filesystem::path& path();
    static void set(std::filesystem::path folder);
};

}  // namespace tumblet
