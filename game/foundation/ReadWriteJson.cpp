/*
 * Maps a record name to a file by adding ".Json" and carries text between that file and the JSON
 * parser. A read fetches the bytes, decodes them to UTF-8 and parses them; text that does not
 * parse is moved aside and then counts as no file. The header's templates call the private helpers
 * here and add the step between JSON and the record type.
 */
#include "game/foundation/ReadWriteJson.h"

#include "engine/assets/DataFiles.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace {

std::string fromUtf16(const std::string& b, std::size_t start, bool bigEndian) {
    std::string out;
    auto unit = [&](std::size_t i) -> char32_t {
        const auto hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
        return static_cast<char32_t>((hi << 8) | lo);
    };
    // Stops when fewer than two bytes are left, so an odd last byte is dropped.
    for (std::size_t i = start; i + 1 < b.size(); i += 2) {
        char32_t c = unit(i);
        // A high surrogate without a low one after it is not joined; its own value goes to the
        // encoder.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
            const char32_t d = unit(i + 2);
            if (d >= 0xDC00 && d < 0xE000) {
                // Each half of the pair carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            }
        }
        tumblet::appendUtf8(out, c);
    }
    return out;
}

std::string fromUtf32(const std::string& b, std::size_t start, bool bigEndian) {
    std::string out;
    // One to three bytes left over at the end are dropped.
    for (std::size_t i = start; i + 3 < b.size(); i += 4) {
        char32_t c = 0;
        for (int k = 0; k < 4; ++k) {
            // Picks the most significant byte first in either byte order, because the shift below
            // moves earlier bytes up.
            const auto byte = static_cast<unsigned char>(b[i + (bigEndian ? k : 3 - k)]);
            c = (c << 8) | byte;
        }
        tumblet::appendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::filesystem::path ReadWriteJson::pathOf(const std::string& jsonName) {
    return tumblet::DataFiles::pathOf(jsonName + ".Json");
}

bool ReadWriteJson::HaveJson(const std::string& jsonName) { return tumblet::DataFiles::exists(jsonName + ".Json"); }

std::string ReadWriteJson::GetTextFromResourceOrHotFix(const std::string& resourcePath, const std::string& subfix) {
    return subfix.empty() ? resourcePath : resourcePath + "." + subfix;
}

std::string ReadWriteJson::decodeText(const std::string& b) {
    // The length is passed in because some marks contain zero bytes, which would end a C string
    // early.
    auto starts = [&](const char* bom, std::size_t n) { return b.size() >= n && std::memcmp(b.data(), bom, n) == 0; };
    if (starts("\xEF\xBB\xBF", 3)) return b.substr(3);
    // Must be tested before the UTF-16 little-endian mark, whose two bytes FF FE also begin this
    // one.
    if (starts("\xFF\xFE\x00\x00", 4)) return fromUtf32(b, 4, false);
    if (starts("\x00\x00\xFE\xFF", 4)) return fromUtf32(b, 4, true);
    if (starts("\xFF\xFE", 2)) return fromUtf16(b, 2, false);
    if (starts("\xFE\xFF", 2)) return fromUtf16(b, 2, true);
    return b;
}

std::optional<nlohmann::json> ReadWriteJson::readDocument(const std::string& jsonName) {
    const std::optional<std::string> bytes = tumblet::DataFiles::read(jsonName + ".Json");
    if (!bytes) return std::nullopt;
    try {
        return nlohmann::json::parse(decodeText(*bytes));
    } catch (const nlohmann::json::parse_error& e) {
        // Handles only text that is not JSON; a document that parses but does not fit the record
        // is set aside by ReadJson.
        setAside(jsonName, e.what());
        return std::nullopt;
    }
}

void ReadWriteJson::setAside(const std::string& jsonName, const std::string& reason) {
    const std::string file = jsonName + ".Json";
    if (auto aside = tumblet::DataFiles::setAside(file))
        tumblet::Log::format("save file {} cannot be read ({}); moved aside as {}; starting a fresh record", file, reason,
                             *aside);
    else
        tumblet::Log::format("save file {} cannot be read ({}); it could not be moved aside; starting a fresh record", file,
                             reason);
}

void ReadWriteJson::writeText(const std::string& jsonName, const std::string& text) {
    tumblet::DataFiles::save(jsonName + ".Json", text);
}
