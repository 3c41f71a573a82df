#pragma once
// Fonts for text labels, found at run time (FontLookup: fontconfig natively, the font files packaged
// with the assets in the browser; never a fixed path of the machine): a CJK font for
// Chinese, Japanese and Korean, Noto Sans Thai for Thai, Noto Sans Arabic for Arabic, DejaVu Sans
// for the rest. A text is set in the font of its first non-Latin script, and each character that
// font lacks falls back to the first font of the chain that has it. Arabic runs are shaped right to
// left through SDL_ttf's HarfBuzz.
//
// TextRaster turns a text into a white RGBA picture once; labels tint it when they draw, so a colour
// change costs no new picture.

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace tumblet {

enum class TextScript { Latin, Han, Thai, Arabic };

/// Horizontal placement of lines inside the text's picture.
enum class LineAlign { Left, Center, Right };

class FontLibrary {
public:
    /// The process-wide library (initialises SDL_ttf on first use).
    static FontLibrary& instance();

    /// The script a character belongs to; digits, spaces and punctuation count as Latin.
    static TextScript scriptOf(char32_t c);
    /// The first non-Latin script in a UTF-8 text, else Latin.
    static TextScript primaryScript(const std::string& utf8);

    /// The font file FontLookup chose for a script and its family ("" when none covers the script).
    struct FontFile {
        std::string path;
        int index = 0;
        std::string family;
    };
    const FontFile& fileFor(TextScript script);

    /// The font of `script` at `pixelSize` (cached), or nullptr when no font covers it.
    TTF_Font* font(TextScript script, int pixelSize);

    /// The font that draws character `c` in a text of primary script `primary`: the primary font
    /// when it has the glyph, else the first of the chain (Latin, Han, Thai, Arabic) that has it,
    /// else the fallback font (FontLookup::findFallback) when it has it, else the primary font
    /// (which draws its missing-glyph box).
    TTF_Font* fontFor(char32_t c, TextScript primary, int pixelSize, TextScript* chosen = nullptr);

    /// Closes the fonts (script and pixel size) not asked for since the last call; they open again
    /// when asked for. The drawing module calls it once a new scene has drawn its first frame, so
    /// the sizes only the scenes before used do not stay open with their glyph caches for the
    /// rest of the run. No font returned before may be used after it.
    void releaseUnused();
    /// How many fonts (script and pixel size) are open.
    std::size_t openFonts() const;

    /// A number that changes when a font that was asked for but not there yet has come (in the
    /// browser the page fetches some fonts when a text first needs them): a label drawn while it
    /// was missing is drawn again. Looks for the missing fonts at most every 200 ms; natively
    /// every font is there from the start, so it never changes.
    std::uint32_t generation();

private:
    FontLibrary();
    ~FontLibrary();
    /// The fallback font at `pixelSize`, or nullptr while there is none.
    TTF_Font* fallbackFont(int pixelSize);

    /// Whether the font of `script` was asked for and may still come (the caller holds the lock).
    bool waitingFor(TextScript script) const;

    FontFile m_files[4];
    bool m_looked[4] = {};
    bool m_asked[4] = {};
    FontFile m_fallback;            // empty until FontLookup finds one
    bool m_fallbackMissed = false;  // asked for and not there yet
    bool m_waiting = false;         // some font asked for is not there yet
    std::uint32_t m_generation = 0;
    std::uint64_t m_nextLook = 0;  // SDL ticks
    struct Cached {
        TextScript script;
        int size;
        TTF_Font* font;
        bool fallback = false;
        bool used = true;  // asked for since the last releaseUnused
    };
    std::vector<Cached> m_fonts;
};

class TextRaster {
public:
    struct Layout {
        int pixelSize = 32;  ///< glyph size in pixels
        LineAlign align = LineAlign::Left;
        int wrapWidth = 0;  ///< wrap lines longer than this many pixels; 0: only at "\n"
    };
    /// A white RGBA picture of the text (the caller frees it); nullptr for an empty text or when
    /// no font is found (logged once).
    static SDL_Surface* render(const std::string& utf8, const Layout& layout);
};

/// Decodes UTF-8 (invalid bytes become U+FFFD).
std::u32string decodeUtf8(const std::string& s);
std::string encodeUtf8(const std::u32string& s);

}  // namespace tumblet
