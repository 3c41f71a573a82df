/*
 * Maps asset names to files under one root folder and reads their text, and keeps the folder for
 * the program's own data. Names go through isSafeName and then resolve, which calls the hook and
 * joins the name to the root. The root, hook, cache list and data folder are function-local
 * statics, set up on first use, so other files may call in during start-up.
 */
#include "engine/assets/Assets.h"

#include "engine/assets/DataFiles.h"

#include "engine/core/Errors.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace tumblet {
namespace {

// Climbs from the executable's folder until one contains assets/scenes: for /opt/game/bin/app it
// tries /opt/game/bin, /opt/game, /opt and /. With ec, a folder that cannot be examined counts as
// a miss instead of throwing.
std::filesystem::path defaultAssetsRoot() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (auto dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (std::filesystem::is_directory(dir / "assets" / "scenes", ec)) return dir / "assets";
            // The parent of / is / again, so without this the loop would never end.
            if (dir == dir.root_path()) break;
        }
    }
#ifdef TUMBLET_SOURCE_ASSETS
    return TUMBLET_SOURCE_ASSETS;
#else
    return "assets";
#endif
}

std::filesystem::path& assetsRoot() {
    static std::filesystem::path root = defaultAssetsRoot();
    return root;
}

std::function<void(std::string_view)>& resolveHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

std::vector<std::function<void()>>& caches() {
    static std::vector<std::function<void()>> list;
    return list;
}

// An empty variable counts as unset. XDG_DATA_HOME=/data gives /data/tumblet; with neither
// variable the folder is relative to the working directory.
std::filesystem::path defaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "tumblet";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "tumblet";
    return "tumblet-data";
}

std::filesystem::path& dataFolder() {
    static std::filesystem::path folder = defaultDataFolder();
    return folder;
}

}  // namespace

const std::filesystem::path& Assets::root() { return assetsRoot(); }
// Leaves the registered caches as they are; AnimatorController's entries stay apart because their
// key includes the root.
void Assets::setRoot(std::filesystem::path root) { assetsRoot() = std::move(root); }

// Judges the text alone, without touching the disk. Only a whole ".." part counts: "a/../b" is
// refused, "a..b" is accepted.
bool Assets::isSafeName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    const std::filesystem::path p{std::string(name)};
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

std::filesystem::path Assets::resolve(std::string_view name) {
    if (!isSafeName(name))
        throw LoadError("refused asset name \"" + std::string(name) + "\": it must be a relative name inside the assets folder");
    // Runs before the file is looked for, so the hook also hears of names that turn out not to
    // exist.
    if (resolveHook()) resolveHook()(name);
    return root() / std::filesystem::path(std::string(name));
}

void Assets::setResolveHook(std::function<void(std::string_view)> hook) { resolveHook() = std::move(hook); }
void Assets::addCache(std::function<void()> clear) { caches().push_back(std::move(clear)); }
namespace {
unsigned g_cacheGeneration = 0;
}
void Assets::clearCaches() {
    // Raised first, so a callback that asks for the generation sees the new number.
    ++g_cacheGeneration;
    for (const auto& clear : caches()) clear();
}
unsigned Assets::cacheGeneration() { return g_cacheGeneration; }

bool Assets::exists(std::string_view name) {
    if (!isSafeName(name)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(resolve(name), ec);
}

std::optional<std::string> Assets::tryReadText(std::string_view name) {
    // A refused name still throws here; nullopt means the file could not be opened, while an empty
    // file gives an empty string.
    const auto path = resolve(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Assets::readText(std::string_view name) {
    auto text = tryReadText(name);
    if (!text) throw LoadError("assets/" + std::string(name) + ": file not found or unreadable");
    return *text;
}

const std::filesystem::path& DataFolder::path() { return dataFolder(); }
void DataFolder::set(std::filesystem::path folder) {
    DataFiles::flush();  // saves handed over for the old folder land there
    dataFolder() = std::move(folder);
}

}  // namespace tumblet
