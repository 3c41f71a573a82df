#pragma once
// Where the files of the app's data folder are written: the interface behind DataFiles. Two forms:
// ThreadedDataStore hands each save to a writer thread and returns at once (native builds), and
// SyncDataStore writes it before returning (builds without threads, a store whose thread could not
// start, and tests that want the disk to follow each call). Both keep the order of saves across
// files, so that the files on the disk are always a set the app has held at some moment.
//
// Which form an app gets is chosen by the build (DataStoreNative.cpp, DataStoreWeb.cpp): natively
// the writer thread; in the browser a synchronous store whose folder lives in the page's
// persistent storage (IndexedDB), loaded at start and stored again after each save.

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

    /// Makes the files of the data folder `folder` readable; the app calls it once at start,
    /// before its first read. Natively they already are. The browser's form mounts the folder on
    /// the page's persistent storage and loads it, which ends later: until ready() is true the app
    /// neither reads nor saves (its window loop waits).
    virtual void open(const std::filesystem::path& folder) {}
    /// Whether the files opened by open() can be read (at once natively).
    virtual bool ready() { return true; }
    /// Whether a save is still on its way to lasting storage and the next frame should wait for
    /// it (the browser's form: the write to the page's storage, for a bounded time). Natively the
    /// writer thread carries it and frames never wait.
    virtual bool holdsFrames() { return false; }

    /// The form this build uses: the writer thread natively, the synchronous browser store on the web.
    static std::unique_ptr<DataStore> makeDefault();
};

}  // namespace tumblet
