#pragma once
// The synchronous data store: each save is written (AtomicFile::replace) before save() returns, in
// the order of the calls. Used where threads are unavailable, by a ThreadedDataStore whose thread
// could not start, and by tests that want the disk to follow each call.

#include "engine/assets/DataStore.h"

#include <mutex>

namespace tumblet {

class SyncDataStore final : public DataStore {
public:
    explicit SyncDataStore(FileWriter write = {});

    void save(const std::filesystem::path& path, std::string bytes) override;
    /// Nothing is ever pending; waits only for a save running on another thread.
    void settle(const std::filesystem::path& path) override;

    /// Runs `write` and logs its failure in the store's one line; used by both forms.
    static void writeLogged(const FileWriter& write, const std::filesystem::path& path, const std::string& bytes);

private:
    FileWriter m_write;
    std::mutex m_mutex;  // one write at a time, in the order of the calls
};

}  // namespace tumblet
