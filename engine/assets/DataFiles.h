#pragma once
// Files of the app's persistent data folder (DataFolder::path()), by plain file name.
//
// A save never leaves a file missing or half-written (AtomicFile): the file holds either the old or
// the new bytes at every moment. Saves go through the data store in use (DataStore): natively a
// writer thread, so that a frame that saves spends no time on the disk, and a synchronous store
// where there are no threads. Reading a file through this class first waits for the file's own
// pending saves, so the app always reads what it last saved; flush() waits for all of them, and so
// do the program's exit and the window going to the background.

#include "engine/assets/DataStore.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tumblet {

class DataFiles {
public:
    static std::filesystem::path pathOf(const std::string& fileName);
    static bool exists(const std::string& fileName);
    /// The whole file, or nullopt when it does not exist; throws std::runtime_error when it exists
    /// but cannot be read. Clears temporaries of the file that no writer will finish
    /// (AtomicFile::clearLeftovers), never one that another running process may still be writing.
    static std::optional<std::string> read(const std::string& fileName);
    /// Replaces the file (creating the folder and the file if needed) through the store. A failure
    /// is logged in one line naming the file; the next save of the file tries again.
    static void save(const std::string& fileName, std::string bytes);
    /// Waits until every save handed over so far has been written or has failed. Safe from any
    /// thread (the window's background hook runs it on the system's thread on a phone).
    static void flush();
    /// Renames the file to "<fileName>.badN" (the first N free) and returns that name; nullopt when
    /// the rename failed.
    static std::optional<std::string> setAside(const std::string& fileName);

    /// Makes the data folder's files readable (DataStore::open on DataFolder::path()): the app calls
    /// it once at start. In the browser that ends later: read nothing before ready().
    static void open();
    /// Whether the data folder's files can be read and saved (at once natively).
    static bool ready();
    /// Whether the next frame should wait for a save on its way to lasting storage
    /// (DataStore::holdsFrames: in the browser, until its storage holds the save).
    static bool holdsFrames();

    /// The store in use: DataStore::makeDefault() until another is set.
    static DataStore& store();
    /// Makes `store` the one in use, after waiting for the saves of the old one (tests choose the
    /// synchronous form this way). Not while another thread saves.
    static void useStore(std::unique_ptr<DataStore> store);
};

}  // namespace tumblet
