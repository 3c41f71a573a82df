#pragma once
// Files of the app's persistent data folder (DataFolder::path()), by plain file name.
//
// replace() never leaves a file missing or half-written: the new bytes go to a hidden temporary file
// in the same folder, which is then swapped with the old file in one step, so at every moment the
// file holds either the old or the new bytes. There is no fsync: a save survives the app being
// killed at any moment, which is what a game that saves on every point needs.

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
    /// Replaces the file (creating the folder and the file if needed); throws std::runtime_error.
    static void replace(const std::string& fileName, const std::string& bytes);
    /// Renames the file to "<fileName>.badN" (the first N free) and returns that name; nullopt when
    /// the rename failed.
    static std::optional<std::string> setAside(const std::string& fileName);
};

} // namespace tumblet
