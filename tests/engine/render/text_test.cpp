// Fonts found at run time and text rasterised with them: a font per script, real glyphs for
// Chinese, shaped Arabic, wrapping.

#include "engine/render/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace tumblet::test {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Renders texts into SDL surfaces and judges them by size and alpha, and asks the font library
// directly which font it picks for a script. render() returns an owning pointer that is null when
// nothing was drawn, and a wrap width of 0 is used for unwrapped text. alphaOf() and inkOf() turn
// a surface into values that can be compared. The tests depend on the fonts installed on the
// machine, whose families the table names.
SurfacePtr render(const std::string& text, int size = 48, int wrap = 0) {
    TextRaster::Layout l;
    l.pixelSize = size;
    l.wrapWidth = wrap;
    return SurfacePtr(TextRaster::render(text, l), &SDL_FreeSurface);
}

/// The alpha channel of an RGBA picture.
std::vector<Uint8> alphaOf(const SDL_Surface& s) {
    std::vector<Uint8> a;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            Uint8 r, g, b, al;
            // Rows are stepped by the pitch in bytes over 4, since a row may be longer than the
            // width of the picture.
            SDL_GetRGBA(static_cast<const Uint32*>(s.pixels)[y * s.pitch / 4 + x], s.format, &r, &g, &b, &al);
            a.push_back(al);
        }
    return a;
}

// Counts the pixels that are more than half covered, so faint edge pixels do not count as ink.
int inkOf(const SDL_Surface& s) {
    int n = 0;
    for (Uint8 a : alphaOf(s)) n += a > 128;
    return n;
}

struct ScriptCase {
    const char* name;
    const char* text;
    TextScript script;
    const char* family;  // part of the family fontconfig reports
};

class FontPerScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(FontPerScript, TheTextsScriptPicksAFontThatHasEveryCharacter) {
    const ScriptCase& c = GetParam();
    EXPECT_EQ(FontLibrary::primaryScript(c.text), c.script);
    const auto& file = FontLibrary::instance().fileFor(c.script);
    ASSERT_FALSE(file.path.empty()) << "no font for " << c.name;
    EXPECT_THAT(file.family, ::testing::HasSubstr(c.family));
    // Works by code point and not by byte. The font may differ from the script's main one, as for
    // the Latin letters in the Chinese row, as long as it provides the glyph.
    for (char32_t ch : decodeUtf8(c.text)) {
        TTF_Font* f = FontLibrary::instance().fontFor(ch, c.script, 32);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(TTF_GlyphIsProvided32(f, ch)) << c.name << ": U+" << std::hex << static_cast<unsigned>(ch);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FontPerScript,
                         ::testing::Values(ScriptCase{"Latin", "Hello, world 123", TextScript::Latin, "DejaVu Sans"},
                                           ScriptCase{"Chinese", "你好，世界 Hello", TextScript::Han, "WenQuanYi"},
                                           ScriptCase{"Thai", "สวัสดีชาวโลก", TextScript::Thai, "Noto Sans Thai"},
                                           ScriptCase{"Arabic", "مرحبا بالعالم", TextScript::Arabic, "Noto Sans Arabic"},
                                           ScriptCase{"MixedFallsBackPerGlyph", "Score: 分数 ก", TextScript::Han, "WenQuanYi"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextRaster, ChineseCharactersAreDistinctGlyphsNotBoxes) {
    // Missing glyphs all draw the same box; real glyphs differ from each other.
    const char* chars[] = {"你", "好", "世", "界"};
    std::vector<std::vector<Uint8>> pictures;
    for (const char* c : chars) {
        auto s = render(c);
        ASSERT_TRUE(s);
        // Rules out blank pictures, which the comparison of pairs below would not notice for a
        // single character.
        EXPECT_GT(inkOf(*s), 50) << c;
        pictures.push_back(alphaOf(*s));
    }
    // Compares each pair once: four characters make six pairs.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << chars[i] << chars[j];
}

TEST(TextRaster, ArabicIsShapedNotDrawnAsIsolatedLetters) {
    // Joined letters take their connected forms: the word is narrower than its letters side by side.
    auto word = render("بيت");
    int sum = 0;
    // Each letter is rendered alone, so it has no neighbour to join and keeps its isolated form.
    for (const char* letter : {"ب", "ي", "ت"}) sum += render(letter)->w;
    ASSERT_TRUE(word);
    EXPECT_LT(word->w, sum);
}

/// How much of the ink in the first `columns` columns of two pictures is the same: of the pixels
/// inked in either, the share where both agree.
double sameInk(const SDL_Surface& a, const SDL_Surface& b, int columns) {
    const std::vector<Uint8> pa = alphaOf(a), pb = alphaOf(b);
    int same = 0, inked = 0;
    for (int y = 0; y < std::min(a.h, b.h); ++y)
        for (int x = 0; x < columns && x < a.w && x < b.w; ++x) {
            const int ia = pa[y * a.w + x], ib = pb[y * b.w + x];
            if (ia < 64 && ib < 64) continue;
            ++inked;
            same += std::abs(ia - ib) < 64;
        }
    return inked ? static_cast<double>(same) / inked : 0;
}

/// sameInk with `b` moved to where it agrees best: up or down (a run of a Latin font in a line of
/// the taller Arabic font sits lower than in a line of its own) and by a few pixels sideways (a
/// mark drawn by another font's glyph has another side bearing).
double sameInkAtBestPlace(const SDL_Surface& a, const SDL_Surface& b, int columns) {
    const std::vector<Uint8> pa = alphaOf(a), pb = alphaOf(b);
    double best = 0;
    for (int dx = -4; dx <= 4; ++dx) {
        for (int dy = -b.h; dy <= a.h; ++dy) {
            int same = 0, inked = 0;
            for (int y = 0; y < a.h; ++y)
                for (int x = std::max(0, dx); x < columns + dx && x < a.w; ++x) {
                    const int yb = y - dy, xb = x - dx;
                    const int ia = pa[y * a.w + x], ib = yb >= 0 && yb < b.h && xb < b.w ? pb[yb * b.w + xb] : 0;
                    if (ia < 64 && ib < 64) continue;
                    ++inked;
                    same += std::abs(ia - ib) < 64;
                }
            if (inked) best = std::max(best, static_cast<double>(same) / inked);
        }
    }
    return best;
}

// A number in a right-to-left line keeps its digits in their order: in "ب 12", drawn right to left,
// the number stands left of the letter and its 1 comes first, where "ب 1" has its 1 (not its 2, as
// when the whole line was shaped right to left). Western and Arabic-Indic digits alike.
TEST(TextRaster, NumbersInArabicTextReadLeftToRight) {
    for (const auto& [one, two] : {std::pair{"1", "2"}, std::pair{"١", "٢"}}) {
        const std::string word = "ب ";
        auto both = render(word + one + two), first = render(word + one), second = render(word + two);
        ASSERT_TRUE(both && first && second);
        const int digit = both->w - second->w;  // the width the 1 adds
        ASSERT_GT(digit, 4);
        const double asFirst = sameInk(*both, *first, digit), asSecond = sameInk(*both, *second, digit);
        EXPECT_GT(asFirst, 0.9) << one << two << ": the number's first digit is not at its left";
        EXPECT_GT(asFirst, asSecond) << one << two << ": the left digit is the number's last";
    }
}

// A Latin word in a right-to-left line is one left-to-right run at its place in the right-to-left
// order, and the spaces and punctuation between it and the Arabic take the line's direction: "ب J:"
// reads the letter, then J, then the colon, so drawn right to left the colon stands leftmost (not
// the J, as when the colon went with the Latin word), and "ب (K)" shows "(K)" left of the letter.
// A Latin word of several letters, or several words, keeps its order ("ب Esc" ends in "Esc").
TEST(TextRaster, LatinWordsInArabicTextAreLeftToRightRunsInTheRightToLeftOrder) {
    const struct {
        const char* line;
        const char* reference;           // a line whose left part the line's left part must show ...
        const char* less;                // ... as wide as the reference less this line ("": the whole reference)
    } cases[] = {{"ب J:", "ب :", "ب "},  // the colon of the Arabic font, as it stands left of "ب "
                 {"ب (K)", "(K", ""},    // the brackets take the line's direction: mirrored, "(" stands left
                 {"ب J: ت", "ت", ""},
                 {"ب Esc", "Esc", ""},
                 {"ب Zoom in", "Zoom in", ""}};
    for (const auto& c : cases) {
        auto line = render(c.line), reference = render(c.reference);
        ASSERT_TRUE(line && reference) << c.line;
        const int columns = *c.less ? reference->w - render(c.less)->w : reference->w - 2;
        ASSERT_GT(columns, 4) << c.line;
        EXPECT_GT(sameInkAtBestPlace(*line, *reference, columns), 0.9)
            << "\"" << c.line << "\" does not begin on the left as \"" << c.reference << "\" does";
    }
}

TEST(TextRaster, WrapsAtTheWidthAndKeepsNewlines) {
    auto one = render("alpha beta gamma delta", 32);
    // Half the width of the single line forces at least two lines.
    auto wrapped = render("alpha beta gamma delta", 32, one->w / 2);
    auto lines = render("alpha\nbeta", 32);
    // The text has no spaces, so breaking between words only could not bring ten characters of
    // size 32 down to 100 pixels.
    auto cjk = render("一二三四五六七八九十", 32, 100);
    ASSERT_TRUE(one && wrapped && lines && cjk);
    EXPECT_LE(wrapped->w, one->w / 2);
    EXPECT_GE(wrapped->h, 2 * one->h);
    // Two pixels of slack, as two lines need not be exactly twice as high as one.
    EXPECT_GE(lines->h, 2 * one->h - 2);
    EXPECT_LE(cjk->w, 100) << "Chinese wraps between characters";
    EXPECT_EQ(render(""), nullptr);
}

TEST(TextRaster, Utf8RoundTripsAndBadBytesBecomeReplacements) {
    const std::string s = "aé你😀";
    EXPECT_EQ(encodeUtf8(decodeUtf8(s)), s);
    EXPECT_EQ(decodeUtf8("a\xff"
                         "b"),
              (std::u32string{U'a', 0xFFFD, U'b'}));
    EXPECT_EQ(decodeUtf8("\xe4\xbd"), (std::u32string{0xFFFD, 0xFFFD})) << "a cut-off sequence";
}

// Fonts of sizes no text asked for since the last release close, and open again when asked for:
// the sizes a scene used do not stay open with their glyph caches once the next scene has drawn.
TEST(FontLibrary, FontsNotAskedForSinceTheLastReleaseCloseAndOpenAgain) {
    FontLibrary& lib = FontLibrary::instance();
    lib.releaseUnused();
    lib.releaseUnused();  // whatever the tests before opened
    ASSERT_EQ(lib.openFonts(), 0u);
    const SurfacePtr first = render("Rooms", 33);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(render("Map", 31), nullptr);
    const std::size_t both = lib.openFonts();
    ASSERT_GE(both, 2u);
    lib.releaseUnused();
    EXPECT_EQ(lib.openFonts(), both) << "both sizes were asked for since the last release";
    ASSERT_NE(render("New map", 31), nullptr);
    lib.releaseUnused();
    EXPECT_LT(lib.openFonts(), both) << "the size 33 was not asked for since the last release";
    const SurfacePtr again = render("Rooms", 33);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->w, first->w);
    EXPECT_EQ(again->h, first->h);
    EXPECT_EQ(alphaOf(*again), alphaOf(*first)) << "the font opened again draws the same picture";
}

}  // namespace
}  // namespace tumblet::test
