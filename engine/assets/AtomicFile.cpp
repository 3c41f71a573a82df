#include "engine/assets/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tumblet {
namespace fs = std::filesystem;
namespace {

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

/// Whether process `pid` may still be running (a process we may not signal is running).
bool mayBeRunning(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

fs::path AtomicFile::temporaryOf(const fs::path& path) {
    return path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
}

void AtomicFile::replace(const fs::path& path, const std::string& bytes) {
    const fs::path tmp = temporaryOf(path);
    // O_TRUNC: our own temporary left by a failed write (or by a killed process whose number we now
    // carry) never blocks this save.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int fd = ::open(tmp.c_str(), kFlags, 0644);
    if (fd < 0 && errno == ENOENT) {
        // First save on a fresh machine: the data folder does not exist yet.
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        fd = ::open(tmp.c_str(), kFlags, 0644);
    }
    if (fd < 0) fail(tmp, "cannot be created", errno);
    try {
        writeAll(fd, tmp, bytes);
        // The bytes reach the disk before the name does: after a power cut the file is the old
        // record or the new one, never an empty file under the new name.
        if (::fdatasync(fd) != 0) {
            const int err = errno;
            ::close(fd);
            fail(tmp, "cannot be written to the disk", err);
        }
        if (::close(fd) != 0) fail(tmp, "close failed", errno);
        if (::rename(tmp.c_str(), path.c_str()) != 0) fail(path, "cannot be replaced", errno);
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
}

void AtomicFile::clearLeftovers(const fs::path& path) {
    const std::string prefix = "." + path.filename().string() + ".";
    const std::string suffix = ".tmp";
    std::error_code ec;
    fs::directory_iterator it(path.parent_path(), ec);
    if (ec) return;
    const auto now = fs::file_time_type::clock::now();
    const long self = static_cast<long>(::getpid());
    const std::string unnamed = "." + path.filename().string() + suffix;  // from a build that did not name the writer
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        long pid = 0;
        if (name != unnamed) {
            if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) continue;
            const std::string_view middle =
                std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
            const auto [end, err] = std::from_chars(middle.data(), middle.data() + middle.size(), pid);
            if (err != std::errc() || end != middle.data() + middle.size()) continue;  // another file's
        }
        bool leftover = pid == self;
        if (!leftover && !mayBeRunning(pid)) {
            const auto written = fs::last_write_time(e.path(), ec);
            leftover = !ec && now - written >= kStaleAfter;
        }
        if (leftover) fs::remove(e.path(), ec);
    }
}

}  // namespace tumblet
