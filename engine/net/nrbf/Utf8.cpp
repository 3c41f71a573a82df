/*
 * Checks and decodes strict UTF-8. isValidUtf8 steps through a string and decodeSingleUtf8 takes
 * exactly one character; both rely on sequence() for the rules, where 0 means malformed. Encoding
 * is passed on to the core helper.
 */
#include "engine/net/nrbf/Utf8.h"

#include "engine/core/Utf8.h"

namespace tumblet::net::nrbf {
namespace {

// Length of the sequence at s[i] and its code point, or 0 when it is not well-formed.
std::size_t sequence(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n;
    // The smallest code point that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else return 0;
    // Callers keep i below s.size(), so the subtraction cannot wrap.
    if (s.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Fast path over ASCII.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const std::size_t n = sequence(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// A failed decode returns 0, which never equals the size of a non-empty string. cp may have been
// changed even then.
bool decodeSingleUtf8(std::string_view s, char32_t& cp) { return !s.empty() && sequence(s, 0, cp) == s.size(); }

void appendUtf8(std::string& out, char32_t cp) { tumblet::appendUtf8(out, cp); }

}  // namespace tumblet::net::nrbf
