#include "engine/assets/DataFiles.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace tumblet {
namespace fs = std::filesystem;
namespace {

fs::path tempPathOf(const fs::path& path) {
    return path.parent_path() / ("." + path.filename().string() + ".tmp");
}

[[noreturn]] void fail(const fs::path& p, const char* what, int err) {
    throw std::runtime_error(p.filename().string() + ": " + what + ": " + std::strerror(err));
}

void writeAll(int fd, const fs::path& tmp, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            fail(tmp, "write failed", err);
        }
        done += static_cast<std::size_t>(n);
    }
}

void replaceFile(const fs::path& path, const std::string& bytes) {
    const fs::path tmp = tempPathOf(path);
    // O_TRUNC: a temporary left by a killed writer never blocks this save.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int fd = ::open(tmp.c_str(), kFlags, 0644);
    if (fd < 0 && errno == ENOENT) {
        // First save on a fresh machine: the data folder does not exist yet.
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        fd = ::open(tmp.c_str(), kFlags, 0644);
    }
    if (fd < 0) fail(tmp, "cannot be created", errno);
    writeAll(fd, tmp, bytes);
    // The bytes reach the disk before the name does: after a power cut the file is the old record
    // or the new one, never an empty file under the new name.
    if (::fdatasync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        fail(tmp, "cannot be written to the disk", err);
    }
    if (::close(fd) != 0) fail(tmp, "close failed", errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail(path, "cannot be replaced", errno);
}

/// The writer thread and the newest bytes waiting for it, by full path. Started by the first save;
/// the program's exit waits for what is pending.
class Writer {
public:
    static Writer& get() {
        static Writer w;
        return w;
    }

    void save(const fs::path& path, std::string bytes) {
        std::unique_lock lock(m_mutex);
        m_pending[path.native()] = std::move(bytes);
        if (!m_thread) {
            m_stopping = false;
            m_thread = std::make_unique<std::thread>([this] { run(); });
        }
        m_wake.notify_one();
    }

    /// Waits until `path` has nothing pending nor being written; every path when `path` is empty.
    void settle(const fs::path& path) {
        std::unique_lock lock(m_mutex);
        m_settled.wait(lock, [&] {
            if (path.empty()) return m_pending.empty() && m_writing.empty();
            return m_pending.find(path.native()) == m_pending.end() && m_writing != path.native();
        });
    }

    ~Writer() {
        settle({});
        std::unique_lock lock(m_mutex);
        if (!m_thread) return;
        m_stopping = true;
        m_wake.notify_one();
        lock.unlock();
        m_thread->join();
    }

private:
    Writer() {
        // A process forked while the writer runs has no writer thread and must not write the
        // parent's pending saves: it starts empty and makes its own thread at its first save.
        ::pthread_atfork([] { get().m_mutex.lock(); }, [] { get().m_mutex.unlock(); },
                         [] {
                             Writer& w = get();
                             w.m_pending.clear();
                             w.m_writing.clear();
                             (void)w.m_thread.release();  // the parent's thread does not exist here
                             w.m_mutex.unlock();
                         });
    }

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_pending.empty(); });
            if (m_pending.empty()) return;
            auto node = m_pending.extract(m_pending.begin());
            m_writing = node.key();
            lock.unlock();
            try {
                replaceFile(node.key(), node.mapped());
            } catch (const std::exception& e) {
                Log::format("save of {} failed: {}", fs::path(node.key()).filename().string(), e.what());
            }
            lock.lock();
            m_writing.clear();
            m_settled.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_settled;
    std::unordered_map<std::string, std::string> m_pending;  // full path: newest bytes
    std::string m_writing;
    std::unique_ptr<std::thread> m_thread;
    bool m_stopping = false;
};

} // namespace

fs::path DataFiles::pathOf(const std::string& fileName) { return DataFolder::path() / fileName; }

bool DataFiles::exists(const std::string& fileName) {
    const fs::path path = pathOf(fileName);
    Writer::get().settle(path);
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::string> DataFiles::read(const std::string& fileName) {
    const fs::path path = pathOf(fileName);
    Writer::get().settle(path);
    std::error_code ec;
    fs::remove(tempPathOf(path), ec);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!fs::exists(path, ec)) return std::nullopt;
        throw std::runtime_error(path.filename().string() + ": cannot be opened for reading");
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void DataFiles::save(const std::string& fileName, std::string bytes) {
    Writer::get().save(pathOf(fileName), std::move(bytes));
}

void DataFiles::flush() { Writer::get().settle({}); }

std::optional<std::string> DataFiles::setAside(const std::string& fileName) {
    const fs::path path = pathOf(fileName);
    Writer::get().settle(path);
    std::error_code ec;
    for (int i = 1; i < 10000; ++i) {
        const std::string name = fileName + ".bad" + std::to_string(i);
        if (fs::exists(pathOf(name), ec)) continue;
        fs::rename(path, pathOf(name), ec);
        if (ec) return std::nullopt;
        return name;
    }
    return std::nullopt;
}

} // namespace tumblet
