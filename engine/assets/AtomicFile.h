#pragma once
// Crash-safe replacement of one file: the new bytes go to a hidden temporary file of this process
// in the same folder (".<name>.<pid>.tmp"), are forced to the disk, and the temporary then takes
// the file's name in one step, so at every moment (a killed app or a lost battery included) the file
// holds either the old or the new bytes.

#include <chrono>
#include <filesystem>
#include <string>

namespace tumblet {

class AtomicFile {
public:
    /// How long a temporary of another process must have stood still before it counts as left by a
    /// writer that was killed.
    static constexpr std::chrono::seconds kStaleAfter{10};

    /// Replaces the file (creating its folder if needed); throws std::runtime_error naming the file.
    static void replace(const std::filesystem::path& path, const std::string& bytes);
    /// The temporary file this process writes `path` through.
    static std::filesystem::path temporaryOf(const std::filesystem::path& path);
    /// Removes temporaries of `path` that no writer will finish: this process's own, and those of
    /// other processes that are no longer running and have stood still for kStaleAfter. A
    /// temporary that another live process may still be writing is never touched.
    static void clearLeftovers(const std::filesystem::path& path);
};

}  // namespace tumblet
