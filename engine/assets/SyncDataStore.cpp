/*
 * Writes each save on the calling thread before returning, one at a time under a mutex. A write
 * that throws a std::exception is logged and the caller is not told.
 */
#include "engine/assets/SyncDataStore.h"

#include "engine/assets/AtomicFile.h"
#include "engine/core/Log.h"

namespace tumblet {

// An empty `write` is replaced here, so save() can call m_write without a test.
SyncDataStore::SyncDataStore(FileWriter write) : m_write(write ? std::move(write) : FileWriter(&AtomicFile::replace)) {}

void SyncDataStore::writeLogged(const FileWriter& write, const std::filesystem::path& path, const std::string& bytes) {
    try {
        write(path, bytes);
    } catch (const std::exception& e) { Log::format("save of {} failed: {}", path.filename().string(), e.what()); }
}

void SyncDataStore::save(const std::filesystem::path& path, std::string bytes) {
    std::lock_guard lock(m_mutex);
    writeLogged(m_write, path, bytes);
}

void SyncDataStore::settle(const std::filesystem::path&) { std::lock_guard lock(m_mutex); }

}  // namespace tumblet
