/*
 * Turns plain file names into paths in the data folder and passes the work to one store kept for
 * the whole process. Saves go straight to that store. The calls that look at a file or rename it
 * first settle its path, so they act on the disk only after the saves already handed over have
 * ended.
 */
#include "engine/assets/DataFiles.h"

#include "engine/assets/Assets.h"
#include "engine/assets/AtomicFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tumblet {
namespace fs = std::filesystem;
namespace {

/// The store in use; destroyed at the program's exit, which waits for its pending saves.
std::unique_ptr<DataStore>& current() {
    static std::unique_ptr<DataStore> store = DataStore::makeDefault();
    return store;
}

}  // namespace

DataStore& DataFiles::store() { return *current(); }

// Null selects the default form. Between the move and the last line current() holds null, so
// nothing may call store() meanwhile.
void DataFiles::useStore(std::unique_ptr<DataStore> store) {
    if (!store) store = DataStore::makeDefault();
    std::unique_ptr<DataStore> old = std::move(current());
    old->settle({});
    current() = std::move(store);
}

fs::path DataFiles::pathOf(const std::string& fileName) { return DataFolder::path() / fileName; }

bool DataFiles::exists(const std::string& fileName) {
    const fs::path path = pathOf(fileName);
    store().settle(path);
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::string> DataFiles::read(const std::string& fileName) {
    const fs::path path = pathOf(fileName);
    // Must come before clearLeftovers, which removes this process's own temporary whatever its
    // age, even one a pending save is still writing.
    store().settle(path);
    AtomicFile::clearLeftovers(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!fs::exists(path, ec)) return std::nullopt;
        throw std::runtime_error(path.filename().string() + ": cannot be opened for reading");
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void DataFiles::save(const std::string& fileName, std::string bytes) {
    // The game saves the same file again and again: its full path is built once per folder.
    thread_local fs::path folder, name, full;
    const fs::path& now = DataFolder::path();
    // The folder is compared too, since DataFolder::set may change it between two saves of the
    // same name.
    if (fileName != name.native() || now.native() != folder.native()) {
        folder = now;
        name = fileName;
        full = folder / name;
    }
    store().save(full, std::move(bytes));
}

void DataFiles::flush() { store().settle({}); }

void DataFiles::open() { store().open(DataFolder::path()); }

bool DataFiles::ready() { return store().ready(); }
bool DataFiles::holdsFrames() { return store().holdsFrames(); }

std::optional<std::string> DataFiles::setAside(const std::string& fileName) {
    const fs::path path = pathOf(fileName);
    // A save still pending would otherwise recreate the file under its old name after the rename.
    store().settle(path);
    std::error_code ec;
    // With "a.bad1" present, "a" becomes "a.bad2"; when all 9999 names are taken the file stays
    // where it is.
    for (int i = 1; i < 10000; ++i) {
        const std::string name = fileName + ".bad" + std::to_string(i);
        if (fs::exists(pathOf(name), ec)) continue;
        fs::rename(path, pathOf(name), ec);
        if (ec) return std::nullopt;
        return name;
    }
    return std::nullopt;
}

}  // namespace tumblet
