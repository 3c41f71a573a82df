#pragma once
// Files of the app's persistent data folder (DataFolder::path()), by plain file name.
//
// A save never leaves a file missing or half-written: the new bytes go to a hidden temporary file
// in the same folder, are forced to the disk, and the temporary then takes the old file's name in
// one step, so at every moment (a killed app or a lost battery included) the file holds either the
// old or the new bytes.
//
// Forcing bytes to the disk takes from a fraction of a millisecond to many on a phone's flash, too
// long for a game that saves on every point, so save() hands the bytes to a writer thread and
// returns at once. The writer keeps only the newest bytes of each file: a save that is overtaken
// before its turn is never written, and the file goes straight to the newer record. Reading a file
// through this class first waits for the file's own pending save, so the app always reads what it
// last saved; flush() waits for all of them, and the program's exit does too.

#include <filesystem>
#include <optional>
#include <string>

namespace tumblet {

class DataFiles {
public:
    static std::filesystem::path pathOf(const std::string& fileName);
    static bool exists(const std::string& fileName);
    /// The whole file, or nullopt when it does not exist; throws std::runtime_error when it exists
    /// but cannot be read. Clears a temporary file left by a writer that was killed.
    static std::optional<std::string> read(const std::string& fileName);
    /// Replaces the file (creating the folder and the file if needed) on the writer thread. A failure
    /// is logged there in one line naming the file; the next save of the file tries again.
    static void save(const std::string& fileName, std::string bytes);
    /// Waits until every save handed over so far has been written or has failed.
    static void flush();
    /// Renames the file to "<fileName>.badN" (the first N free) and returns that name; nullopt when
    /// the rename failed.
    static std::optional<std::string> setAside(const std::string& fileName);
};

} // namespace tumblet
