#pragma once
// The data store of native builds: save() queues the bytes and returns at once; one writer thread,
// started by the first save, writes the queue in order (AtomicFile::replace), so a frame that saves
// spends no time on the disk.
//
// Order: files are written in the order of their saves. Saves of one file that follow each other
// with no other file's save between them are merged, the newest bytes winning (a record saved on
// every point is written once per turn of the writer, not once per point). Only when the writer has
// fallen kQueueLimit entries behind is a file's waiting entry moved to the end of the queue with
// its newest bytes, so that the queue stays bounded by the number of files.
//
// If the writer thread cannot start (a platform without threads, or none left), the store logs it
// once and writes every save at once from then on; nothing is left pending, so reads and the exit
// never wait for a thread that does not exist. The destructor (the program's exit) waits for the
// queue. A process forked while the writer runs starts with an empty queue and makes its own
// writer at its first save.

#include "engine/assets/DataStore.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tumblet {

class ThreadedDataStore final : public DataStore {
public:
    /// Starts a thread running the function, as std::thread's constructor does (throwing
    /// std::system_error when it cannot); tests pass one that fails.
    using ThreadStarter = std::function<std::thread(std::function<void()>)>;
    static constexpr std::size_t kQueueLimit = 64;

    explicit ThreadedDataStore(FileWriter write = {}, ThreadStarter start = {});
    ~ThreadedDataStore() override;
    ThreadedDataStore(const ThreadedDataStore&) = delete;
    ThreadedDataStore& operator=(const ThreadedDataStore&) = delete;

    void save(const std::filesystem::path& path, std::string bytes) override;
    void settle(const std::filesystem::path& path) override;

    /// True once the writer thread failed to start: saves are then written by save() itself.
    bool writesAtOnce() const;

private:
    struct Entry {
        std::string path;
        std::string bytes;
    };
    void startWriter();  // with m_mutex held
    void run();
    static void registerForFork(ThreadedDataStore* store);
    static void unregisterForFork(ThreadedDataStore* store);

    FileWriter m_write;
    ThreadStarter m_start;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_settled;
    std::deque<Entry> m_queue;
    std::unordered_map<std::string, int> m_unwritten;  // full path: entries queued or being written
    std::unique_ptr<std::thread> m_thread;
    bool m_atOnce = false;
    bool m_stopping = false;
};

}  // namespace tumblet
