#include "engine/assets/DataFiles.h"

#include "engine/assets/Assets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tumblet {
namespace {

std::filesystem::path tempPathOf(const std::string& fileName) { return DataFolder::path() / ("." + fileName + ".tmp"); }

[[noreturn]] void fail(const std::filesystem::path& p, const char* what, int err) {
    throw std::runtime_error(p.filename().string() + ": " + what + ": " + std::strerror(err));
}

/// Puts `from` in the place of `to` in one step. Swapping the two names (when `to` exists and the
/// file system can) avoids the data flush that some file systems force on a rename over an
/// existing file; the old bytes, now under the temporary name, are then dropped.
void swapInto(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(from.c_str());
        return;
    }
#endif
    if (::rename(from.c_str(), to.c_str()) != 0) fail(to, "cannot be replaced", errno);
}

} // namespace

std::filesystem::path DataFiles::pathOf(const std::string& fileName) { return DataFolder::path() / fileName; }

bool DataFiles::exists(const std::string& fileName) {
    std::error_code ec;
    return std::filesystem::exists(pathOf(fileName), ec);
}

std::optional<std::string> DataFiles::read(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::remove(tempPathOf(fileName), ec);
    const auto path = pathOf(fileName);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
        throw std::runtime_error(path.filename().string() + ": cannot be opened for reading");
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void DataFiles::replace(const std::string& fileName, const std::string& bytes) {
    const auto tmp = tempPathOf(fileName);
    const auto path = pathOf(fileName);
    // O_TRUNC: a temporary left by a killed writer never blocks this save.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int fd = ::open(tmp.c_str(), kFlags, 0644);
    if (fd < 0 && errno == ENOENT) {
        // First save on a fresh machine: the data folder does not exist yet.
        std::error_code ec;
        std::filesystem::create_directories(DataFolder::path(), ec);
        fd = ::open(tmp.c_str(), kFlags, 0644);
    }
    if (fd < 0) fail(tmp, "cannot be created", errno);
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
    if (::close(fd) != 0) fail(tmp, "close failed", errno);
    swapInto(tmp, path);
}

std::optional<std::string> DataFiles::setAside(const std::string& fileName) {
    const auto path = pathOf(fileName);
    std::error_code ec;
    for (int i = 1; i < 10000; ++i) {
        const std::string name = fileName + ".bad" + std::to_string(i);
        if (std::filesystem::exists(pathOf(name), ec)) continue;
        std::filesystem::rename(path, pathOf(name), ec);
        if (ec) return std::nullopt;
        return name;
    }
    return std::nullopt;
}

} // namespace tumblet
