#pragma once
// Where the files of the app's data folder are written: the interface behind DataFiles. Two forms:
// ThreadedDataStore hands each save to a writer thread and returns at once (native builds), and
// SyncDataStore writes it before returning (builds without threads, a store whose thread could not
// start, and tests that want the disk to follow each call). Both keep the order of saves across
// files, so that the files on the disk are always a set the app has held at some moment.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tumblet {

class DataStore {
public:
    /// Replaces one file with the given bytes, throwing std::runtime_error on failure.
    using FileWriter = std::function<void(const std::filesystem::path&, const std::string&)>;

    virtual ~DataStore() = default;
    /// Hands over the new bytes of the file at `path`. A failed write is logged in one line
    /// ("save of <file> failed: <reason>"); the next save of the file tries again.
    virtual void save(const std::filesystem::path& path, std::string bytes) = 0;
    /// Waits until every save of `path` handed over so far has been written or has failed; every
    /// file's when `path` is empty. May be called from any thread.
    virtual void settle(const std::filesystem::path& path) = 0;

    /// The form this build uses: the writer thread where the platform has threads, else synchronous.
    static std::unique_ptr<DataStore> makeDefault();
};

} // namespace tumblet
