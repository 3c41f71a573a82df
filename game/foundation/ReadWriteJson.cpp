#include "game/foundation/ReadWriteJson.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::filesystem::path tempPathOf(const std::string& jsonName) {
    return tumblet::DataFolder::path() / ("." + jsonName + ".Json.tmp");
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += "\xEF\xBF\xBD";
    }
}

std::string fromUtf16(const std::string& b, std::size_t start, bool bigEndian) {
    std::string out;
    auto unit = [&](std::size_t i) -> char32_t {
        const auto hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
        return static_cast<char32_t>((hi << 8) | lo);
    };
    for (std::size_t i = start; i + 1 < b.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
            const char32_t d = unit(i + 2);
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string fromUtf32(const std::string& b, std::size_t start, bool bigEndian) {
    std::string out;
    for (std::size_t i = start; i + 3 < b.size(); i += 4) {
        char32_t c = 0;
        for (int k = 0; k < 4; ++k) {
            const auto byte = static_cast<unsigned char>(b[i + (bigEndian ? k : 3 - k)]);
            c = (c << 8) | byte;
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace

std::filesystem::path ReadWriteJson::pathOf(const std::string& jsonName) {
    return tumblet::DataFolder::path() / (jsonName + ".Json");
}

bool ReadWriteJson::HaveJson(const std::string& jsonName) {
    std::error_code ec;
    return std::filesystem::exists(pathOf(jsonName), ec);
}

std::string ReadWriteJson::GetTextFromResourceOrHotFix(const std::string& resourcePath, const std::string& subfix) {
    return subfix.empty() ? resourcePath : resourcePath + "." + subfix;
}

std::string ReadWriteJson::decodeText(const std::string& b) {
    auto starts = [&](const char* bom, std::size_t n) { return b.size() >= n && std::memcmp(b.data(), bom, n) == 0; };
    if (starts("\xEF\xBB\xBF", 3)) return b.substr(3);
    if (starts("\xFF\xFE\x00\x00", 4)) return fromUtf32(b, 4, false);
    if (starts("\x00\x00\xFE\xFF", 4)) return fromUtf32(b, 4, true);
    if (starts("\xFF\xFE", 2)) return fromUtf16(b, 2, false);
    if (starts("\xFE\xFF", 2)) return fromUtf16(b, 2, true);
    return b;
}

std::optional<nlohmann::json> ReadWriteJson::readDocument(const std::string& jsonName) {
    // A temporary file left by a process that was killed mid-write is of no use: clear it.
    std::error_code ec;
    std::filesystem::remove(tempPathOf(jsonName), ec);

    const auto path = pathOf(jsonName);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
        throw std::runtime_error(path.string() + ": cannot be opened for reading");
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    in.close();
    try {
        return nlohmann::json::parse(decodeText(ss.str()));
    } catch (const nlohmann::json::parse_error& e) {
        setAside(jsonName, e.what());
        return std::nullopt;
    }
}

void ReadWriteJson::setAside(const std::string& jsonName, const std::string& reason) {
    const auto path = pathOf(jsonName);
    std::error_code ec;
    std::filesystem::path aside;
    for (int i = 1; i < 10000; ++i) {
        aside = path;
        aside += ".bad" + std::to_string(i);
        if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(path, aside, ec);
    if (ec)
        tumblet::Log::format("save file {} cannot be read ({}); it could not be moved aside ({}); starting a fresh record",
                             path.filename().string(), reason, ec.message());
    else
        tumblet::Log::format("save file {} cannot be read ({}); moved aside as {}; starting a fresh record",
                             path.filename().string(), reason, aside.filename().string());
}

void ReadWriteJson::writeText(const std::string& jsonName, const std::string& text) {
    const auto tmp = tempPathOf(jsonName);
    const auto path = pathOf(jsonName);
    // O_TRUNC: a temporary left by a killed writer never blocks this save.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int fd = ::open(tmp.c_str(), kFlags, 0644);
    if (fd < 0 && errno == ENOENT) {
        // First save on a fresh machine: the data folder does not exist yet.
        std::error_code ec;
        std::filesystem::create_directories(tumblet::DataFolder::path(), ec);
        fd = ::open(tmp.c_str(), kFlags, 0644);
    }
    if (fd < 0) throw std::runtime_error(tmp.string() + ": cannot be created: " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw std::runtime_error(tmp.string() + ": write failed: " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw std::runtime_error(tmp.string() + ": close failed: " + std::strerror(errno));
    // rename() replaces the old file in one step: readers see the old or the new record, never neither.
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        throw std::runtime_error(path.string() + ": cannot be replaced: " + std::strerror(errno));
}
