#include "engine/render/Fonts.h"

#include "engine/core/Utf8.h"

#include "engine/core/Log.h"
#include "engine/render/FontLookup.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <mutex>

namespace tumblet {
namespace {

// ISO 15924 tags for shaping, in the order of TextScript.
constexpr const char* kShapingScripts[4] = {"Latn", "Hani", "Thai", "Arab"};

// Guards the library's file table, fallback entry and font cache. It is not recursive, so a
// function that holds it must not call another one that takes it.
std::mutex g_fontMutex;

}  // namespace

FontLibrary& FontLibrary::instance() {
    static FontLibrary lib;
    return lib;
}

// A failed start is only logged: opening a font then fails as well, and callers get nullptr from
// font().
FontLibrary::FontLibrary() {
    if (!TTF_WasInit() && TTF_Init() != 0) Log::format("fonts: SDL_ttf failed to start: {}", TTF_GetError());
}

FontLibrary::~FontLibrary() {
    // Fonts stay open until the process ends; closing them after SDL_ttf shut down is unsafe.
}

// Sorts by code point ranges alone. Kana, Hangul syllables and fullwidth forms count as Han, and
// whatever no range names falls through to Latin, so Cyrillic and Greek letters do too.
TextScript FontLibrary::scriptOf(char32_t c) {
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF))
        return TextScript::Han;
    if (c >= 0x0E00 && c <= 0x0E7F) return TextScript::Thai;
    if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
        (c >= 0xFE70 && c <= 0xFEFF))
        return TextScript::Arabic;
    return TextScript::Latin;
}

// The first non-Latin character decides, however many of another script follow: Latin words, then
// one Thai letter, then a Chinese sentence give Thai.
TextScript FontLibrary::primaryScript(const std::string& utf8) {
    for (char32_t c : decodeUtf8(utf8))
        if (TextScript s = scriptOf(c); s != TextScript::Latin) return s;
    return TextScript::Latin;
}

const FontLibrary::FontFile& FontLibrary::fileFor(TextScript script) {
    std::lock_guard lock(g_fontMutex);
    const int i = static_cast<int>(script);
    if (!m_looked[i]) {
        m_asked[i] = true;
        m_looked[i] = FontLookup::find(script, m_files[i]) || !FontLookup::mayArriveLater(script);
        if (!m_looked[i]) m_waiting = true;
    }
    return m_files[i];
}

bool FontLibrary::waitingFor(TextScript script) const {
    const int i = static_cast<int>(script);
    return m_asked[i] && !m_looked[i];
}

std::uint32_t FontLibrary::generation() {
    std::lock_guard lock(g_fontMutex);
    if (!m_waiting) return m_generation;
    const std::uint64_t now = SDL_GetTicks64();
    if (now < m_nextLook) return m_generation;
    m_nextLook = now + 200;
    bool still = false;
    for (int i = 0; i < 4; ++i) {
        if (!waitingFor(static_cast<TextScript>(i))) continue;
        if (FontLookup::find(static_cast<TextScript>(i), m_files[i])) {
            m_looked[i] = true;
            ++m_generation;
        } else {
            still = true;
        }
    }
    if (m_fallbackMissed) {
        if (m_fallback.path.empty() && !FontLookup::findFallback(m_fallback)) {
            still = true;
        } else {
            m_fallbackMissed = false;
            ++m_generation;
        }
    }
    m_waiting = still;
    return m_generation;
}

TTF_Font* FontLibrary::font(TextScript script, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    const FontFile& file = fileFor(script);
    if (file.path.empty()) return nullptr;
    std::lock_guard lock(g_fontMutex);
    for (Cached& c : m_fonts)
        if (!c.fallback && c.script == script && c.size == pixelSize) {
            c.used = true;
            return c.font;
        }
    TTF_Font* f = TTF_OpenFontIndex(file.path.c_str(), pixelSize, file.index);
    if (!f) {
        Log::format("fonts: cannot open {}: {}", file.path, TTF_GetError());
        return nullptr;
    }
    m_fonts.push_back({script, pixelSize, f});
    return f;
}

void FontLibrary::releaseUnused() {
    std::lock_guard lock(g_fontMutex);
    std::erase_if(m_fonts, [](Cached& c) {
        if (c.used) {
            c.used = false;
            return false;
        }
        TTF_CloseFont(c.font);
        return true;
    });
}

std::size_t FontLibrary::openFonts() const {
    std::lock_guard lock(g_fontMutex);
    return m_fonts.size();
}

TTF_Font* FontLibrary::fontFor(char32_t c, TextScript primary, int pixelSize, TextScript* chosen) {
    TTF_Font* first = font(primary, pixelSize);
    if (first && TTF_GlyphIsProvided32(first, c)) {
        if (chosen) *chosen = primary;
        return first;
    }
    // Try the character's own script first, then the others.
    const TextScript own = scriptOf(c);
    const TextScript order[5] = {own, TextScript::Latin, TextScript::Han, TextScript::Thai, TextScript::Arabic};
    for (TextScript s : order) {
        if (s == primary) continue;
        TTF_Font* f = font(s, pixelSize);
        if (f && TTF_GlyphIsProvided32(f, c)) {
            if (chosen) *chosen = s;
            return f;
        }
    }
    // The character's own font is on its way: it is drawn again once it is in (generation()),
    // and only a character that font lacks asks for the fallback.
    bool ownComing = false;
    {
        std::lock_guard lock(g_fontMutex);
        ownComing = waitingFor(own);
    }
    if (ownComing) {
        if (chosen) *chosen = primary;
        return first ? first : font(TextScript::Latin, pixelSize);
    }
    if (TTF_Font* f = fallbackFont(pixelSize); f && TTF_GlyphIsProvided32(f, c)) {
        if (chosen) *chosen = own;
        return f;
    }
    if (chosen) *chosen = primary;
    return first ? first : font(TextScript::Latin, pixelSize);
}

TTF_Font* FontLibrary::fallbackFont(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    std::lock_guard lock(g_fontMutex);
    // Looked for again until found: in the browser the page may write the file after the start.
    if (m_fallback.path.empty() && !FontLookup::findFallback(m_fallback)) {
        if (FontLookup::fallbackMayArriveLater()) {
            m_fallbackMissed = true;
            m_waiting = true;
        }
        return nullptr;
    }
    for (Cached& c : m_fonts)
        if (c.fallback && c.size == pixelSize) {
            c.used = true;
            return c.font;
        }
    TTF_Font* f = TTF_OpenFontIndex(m_fallback.path.c_str(), pixelSize, m_fallback.index);
    if (!f) {
        Log::format("fonts: cannot open {}: {}", m_fallback.path, TTF_GetError());
        m_fallback = {};
        return nullptr;
    }
    m_fonts.push_back({TextScript::Latin, pixelSize, f, true});
    return f;
}

// --- UTF-8 ----------------------------------------------------------------------------------------

std::u32string decodeUtf8(const std::string& s) {
    // One byte gives at most one character, so reserving the byte count avoids growing the string.
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 14, so 3 bytes. A
        // continuation byte or an impossible lead gives 0.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte; each further byte adds six. E2 82 AC goes 0x2,
        // 0x82, 0x20AC, the euro sign.
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool bad = false;
        for (int k = 1; k < len; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb >> 6) != 2) bad = true;
            c = (c << 6) | (cb & 0x3F);
        }
        if (bad) {
            out.push_back(0xFFFD);
            // Steps over the lead byte alone, so a valid character right after a broken sequence
            // is still decoded. The bytes E2 41 give U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(c);
        i += len;
    }
    return out;
}

std::string encodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

// --- rasterising ----------------------------------------------------------------------------------

namespace {

struct Run {
    TTF_Font* font;
    TextScript script;
    std::u32string text;
    int width = 0;
    /// 0: a run of a left-to-right line, shaped in its script's direction; in a right-to-left line
    /// 1 for a run read right to left (Arabic, and the spaces and marks that side with it) and 2 for
    /// one read left to right inside it (a number, a Latin word).
    int level = 0;
};

void prepareFont(TTF_Font* f, TextScript s, int level) {
    TTF_SetFontScriptName(f, kShapingScripts[static_cast<int>(s)]);
    const bool rtl = level == 1 || (level == 0 && s == TextScript::Arabic);
    TTF_SetFontDirection(f, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
}

bool isDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9); }

/// Marks inside a number: 17,470 and 3.5 and 12:30 (the Arabic decimal and thousands separators too).
bool isNumberMark(char32_t c) { return c == U'.' || c == U',' || c == U':' || c == 0x66B || c == 0x66C; }

/// A letter of a left-to-right script (Latin, Greek, Cyrillic, Chinese, Thai ...).
bool isLeftToRightLetter(char32_t c) {
    const TextScript s = FontLibrary::scriptOf(c);
    if (s == TextScript::Han || s == TextScript::Thai) return c != 0x3000 && !(c >= 0xFF00 && c <= 0xFF20);
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x370 && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1FFF);
}

/// The level of each character of a right-to-left line, after the usual bidirectional rule as far
/// as our texts need it: Arabic letters read right to left (1); numbers and letters of
/// left-to-right scripts read left to right (2); spaces and punctuation between two left-to-right
/// stretches side with them (2), any other with the line (1). A number counts as right-to-left for
/// its neighbours unless the letter before it is a left-to-right one ("F1").
std::vector<int> rightToLeftLevels(const std::u32string& line) {
    enum Side { R, L, None };
    const std::size_t n = line.size();
    std::vector<Side> side(n, None);
    std::vector<int> level(n, 1);
    Side lastLetter = R;
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t c = line[i];
        const bool inNumber =
            isDigit(c) || (isNumberMark(c) && i > 0 && isDigit(line[i - 1]) && i + 1 < n && isDigit(line[i + 1]));
        if (inNumber) {
            level[i] = 2;
            side[i] = lastLetter;
        } else if (isLeftToRightLetter(c)) {
            level[i] = 2;
            side[i] = lastLetter = L;
        } else if (FontLibrary::scriptOf(c) == TextScript::Arabic) {
            side[i] = lastLetter = R;
        }
    }
    for (std::size_t i = 0; i < n;) {
        if (side[i] != None) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && side[j] == None) ++j;
        const Side before = i > 0 ? side[i - 1] : R, after = j < n ? side[j] : R;
        for (std::size_t k = i; k < j; ++k) level[k] = before == L && after == L ? 2 : 1;
        i = j;
    }
    return level;
}

/// Cuts a line into runs of one font and one direction each and measures them. In a right-to-left
/// line a number or a Latin word is a run of its own, shaped left to right, so that 17470 does not
/// read 07471 nor Esc cse.
std::vector<Run> makeRuns(const std::u32string& line, TextScript primary, int size) {
    const bool rtl = primary == TextScript::Arabic;
    const std::vector<int> levels = rtl ? rightToLeftLevels(line) : std::vector<int>(line.size(), 0);
    std::vector<Run> runs;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char32_t c = line[i];
        const int level = levels[i];
        TextScript chosen;
        TTF_Font* f = FontLibrary::instance().fontFor(c, primary, size, &chosen);
        if (!f) continue;
        // Neutral characters (spaces, punctuation) stay in the current run when it has them.
        if (!runs.empty() && runs.back().level == level && runs.back().font != f &&
            FontLibrary::scriptOf(c) == TextScript::Latin && !isLeftToRightLetter(c) && !isDigit(c) &&
            TTF_GlyphIsProvided32(runs.back().font, c)) {
            runs.back().text.push_back(c);
            continue;
        }
        if (runs.empty() || runs.back().font != f || runs.back().level != level) runs.push_back({f, chosen, {}, 0, level});
        if (chosen != TextScript::Latin) runs.back().script = chosen;
        if (level == 2 && isLeftToRightLetter(c)) runs.back().script = FontLibrary::scriptOf(c);
        runs.back().text.push_back(c);
    }
    for (Run& r : runs) {
        prepareFont(r.font, r.script, r.level);
        int w = 0, h = 0;
        TTF_SizeUTF8(r.font, encodeUtf8(r.text).c_str(), &w, &h);
        r.width = w;
    }
    return runs;
}

// Measures through the same runs that render draws, so wrapping agrees with the picture when fonts
// are mixed.
int widthOf(const std::u32string& s, TextScript primary, int size) {
    int w = 0;
    for (const Run& r : makeRuns(s, primary, size)) w += r.width;
    return w;
}

/// Greedy wrapping: breaks after spaces and around CJK characters.
std::vector<std::u32string> wrap(const std::u32string& paragraph, TextScript primary, int size, int wrapWidth) {
    if (wrapWidth <= 0) return {paragraph};
    // Tokens: a word with its trailing spaces, or one CJK character.
    std::vector<std::u32string> tokens;
    std::u32string cur;
    for (char32_t c : paragraph) {
        if (FontLibrary::scriptOf(c) == TextScript::Han) {
            // A moved-from string has no guaranteed content, hence the clear before it is filled
            // again.
            if (!cur.empty()) tokens.push_back(std::move(cur)), cur.clear();
            tokens.push_back(std::u32string(1, c));
            continue;
        }
        // A word ends when a non-space follows its spaces: "ab  cd" becomes "ab  " and "cd".
        if (c != U' ' && !cur.empty() && cur.back() == U' ') tokens.push_back(std::move(cur)), cur.clear();
        cur.push_back(c);
    }
    if (!cur.empty()) tokens.push_back(std::move(cur));
    // Starts with one empty line, so an empty paragraph still yields a line and keeps its height.
    std::vector<std::u32string> lines(1);
    for (const auto& t : tokens) {
        std::u32string candidate = lines.back() + t;
        std::u32string trimmed = candidate;
        while (!trimmed.empty() && trimmed.back() == U' ') trimmed.pop_back();
        // Trailing spaces do not count towards the width, so they cannot push a word down. The
        // first token of a line is accepted at any width: a word wider than wrapWidth stays whole
        // and sticks out.
        if (!lines.back().empty() && widthOf(trimmed, primary, size) > wrapWidth) {
            while (!lines.back().empty() && lines.back().back() == U' ') lines.back().pop_back();
            lines.push_back(t);
        } else {
            lines.back() = std::move(candidate);
        }
    }
    return lines;
}

}  // namespace

SDL_Surface* TextRaster::render(const std::string& utf8, const Layout& layout) {
    if (utf8.empty()) return nullptr;
    FontLibrary& lib = FontLibrary::instance();
    const int size = std::clamp(layout.pixelSize, 1, 512);
    const std::u32string all = decodeUtf8(utf8);
    const TextScript primary = FontLibrary::primaryScript(utf8);
    if (!lib.font(primary, size) && !lib.font(TextScript::Latin, size)) return nullptr;

    struct Line {
        std::vector<Run> runs;
        int width = 0, ascent = 0, height = 0;
    };
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t nl = all.find(U'\n', start);
        if (nl == std::u32string::npos) nl = all.size();
        for (const auto& text : wrap(all.substr(start, nl - start), primary, size, layout.wrapWidth)) {
            Line line;
            line.runs = makeRuns(text, primary, size);
            TTF_Font* base = lib.font(primary, size);
            if (!base) base = lib.font(TextScript::Latin, size);
            line.ascent = TTF_FontAscent(base);
            line.height = TTF_FontLineSkip(base);
            for (const Run& r : line.runs) {
                line.width += r.width;
                line.ascent = std::max(line.ascent, TTF_FontAscent(r.font));
                line.height = std::max(line.height, TTF_FontLineSkip(r.font));
            }
            lines.push_back(std::move(line));
        }
        start = nl + 1;
    }
    int width = 1, height = 0;
    for (const Line& l : lines) {
        width = std::max(width, l.width);
        height += l.height;
    }
    width = std::min(width, 8192);
    height = std::clamp(height, 1, 8192);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
    const bool rtl = primary == TextScript::Arabic;
    int y = 0;
    for (const Line& l : lines) {
        int x = layout.align == LineAlign::Left ? 0 : layout.align == LineAlign::Center ? (width - l.width) / 2 : width - l.width;
        if (rtl) x += l.width;
        // A right-to-left line is drawn from the right; a stretch of left-to-right runs inside it
        // (a number, a Latin word) takes its place there and is drawn left to right within it.
        for (std::size_t i = 0; i < l.runs.size();) {
            std::size_t end = i + 1;
            if (rtl && l.runs[i].level == 2)
                while (end < l.runs.size() && l.runs[end].level == 2) ++end;
            std::vector<SDL_Surface*> pictures;
            int stretch = 0;
            for (std::size_t k = i; k < end; ++k) {
                const Run& r = l.runs[k];
                SDL_Surface* s = nullptr;
                if (!r.text.empty()) {
                    prepareFont(r.font, r.script, r.level);
                    s = TTF_RenderUTF8_Blended(r.font, encodeUtf8(r.text).c_str(), SDL_Color{255, 255, 255, 255});
                }
                pictures.push_back(s);
                if (s) stretch += s->w;
            }
            if (rtl) x -= stretch;
            int at = x;
            for (std::size_t k = i; k < end; ++k) {
                SDL_Surface* s = pictures[k - i];
                if (!s) continue;
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                SDL_Rect dst{at, y + l.ascent - TTF_FontAscent(l.runs[k].font), s->w, s->h};
                SDL_BlitSurface(s, nullptr, out, &dst);
                at += s->w;
                SDL_FreeSurface(s);
            }
            if (!rtl) x += stretch;
            i = end;
        }
        y += l.height;
    }
    return out;
}

}  // namespace tumblet
