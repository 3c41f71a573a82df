#include "engine/assets/ThreadedDataStore.h"

#include "engine/assets/AtomicFile.h"
#include "engine/assets/SyncDataStore.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include <pthread.h>

namespace tumblet {
namespace {

std::mutex& forkMutex() {
    static std::mutex m;
    return m;
}
std::vector<ThreadedDataStore*>& forkList() {
    static std::vector<ThreadedDataStore*> stores;
    return stores;
}

}  // namespace

ThreadedDataStore::ThreadedDataStore(FileWriter write, ThreadStarter start)
    : m_write(write ? std::move(write) : FileWriter(&AtomicFile::replace)),
      m_start(start ? std::move(start) : ThreadStarter([](std::function<void()> fn) { return std::thread(std::move(fn)); })) {
    registerForFork(this);
}

ThreadedDataStore::~ThreadedDataStore() {
    unregisterForFork(this);
    settle({});
    std::unique_lock lock(m_mutex);
    if (!m_thread) return;
    m_stopping = true;
    m_wake.notify_one();
    lock.unlock();
    m_thread->join();
}

bool ThreadedDataStore::writesAtOnce() const {
    std::lock_guard lock(m_mutex);
    return m_atOnce;
}

void ThreadedDataStore::startWriter() {
    try {
        std::thread t = m_start([this] { run(); });
        if (!t.joinable()) throw std::runtime_error("no thread was started");
        m_thread = std::make_unique<std::thread>(std::move(t));
    } catch (const std::exception& e) {
        m_atOnce = true;
        Log::format("the save writer thread cannot start ({}): saves are written at once", e.what());
    }
}

void ThreadedDataStore::save(const std::filesystem::path& path, std::string bytes) {
    std::unique_lock lock(m_mutex);
    // The thread is started before anything is queued: a failed start leaves nothing pending.
    if (!m_thread && !m_atOnce) startWriter();
    if (m_atOnce) {
        SyncDataStore::writeLogged(m_write, path, bytes);  // under the lock: one write at a time
        return;
    }
    const std::string& key = path.native();
    if (!m_queue.empty() && m_queue.back().path == key) {
        m_queue.back().bytes = std::move(bytes);  // the newest bytes of the file saved last
        return;
    }
    if (m_queue.size() >= kQueueLimit) {
        auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry& e) { return e.path == key; });
        if (it != m_queue.end()) {
            m_queue.erase(it);
            m_queue.push_back({key, std::move(bytes)});
            return;
        }
    }
    m_queue.push_back({key, std::move(bytes)});
    ++m_unwritten[key];
    m_wake.notify_one();
}

void ThreadedDataStore::settle(const std::filesystem::path& path) {
    std::unique_lock lock(m_mutex);
    m_settled.wait(lock, [&] { return path.empty() ? m_unwritten.empty() : !m_unwritten.contains(path.native()); });
}

void ThreadedDataStore::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) return;
        Entry e = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        SyncDataStore::writeLogged(m_write, e.path, e.bytes);
        lock.lock();
        if (auto it = m_unwritten.find(e.path); it != m_unwritten.end() && --it->second <= 0) m_unwritten.erase(it);
        m_settled.notify_all();
    }
}

void ThreadedDataStore::registerForFork(ThreadedDataStore* store) {
    static std::once_flag once;
    std::call_once(once, [] {
        // Every store's lock is held across fork(), so the child finds them in a known state; the
        // child has no writer threads and must not write its parent's queue.
        ::pthread_atfork(
            [] {
                forkMutex().lock();
                for (ThreadedDataStore* s : forkList()) s->m_mutex.lock();
            },
            [] {
                for (ThreadedDataStore* s : forkList()) s->m_mutex.unlock();
                forkMutex().unlock();
            },
            [] {
                for (ThreadedDataStore* s : forkList()) {
                    s->m_queue.clear();
                    s->m_unwritten.clear();
                    (void)s->m_thread.release();  // the parent's thread does not exist here
                    s->m_stopping = false;
                    // The parent's writer may have been waiting on these: waiters that do not
                    // exist in this process must not be waited for, so they start afresh (not
                    // destroyed: destroying a condition variable waits for its waiters).
                    new (&s->m_wake) std::condition_variable();
                    new (&s->m_settled) std::condition_variable();
                    s->m_mutex.unlock();
                }
                forkMutex().unlock();
            });
    });
    std::lock_guard lock(forkMutex());
    forkList().push_back(store);
}

void ThreadedDataStore::unregisterForFork(ThreadedDataStore* store) {
    std::lock_guard lock(forkMutex());
    std::erase(forkList(), store);
}

}  // namespace tumblet
