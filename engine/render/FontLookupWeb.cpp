// The web font lookup: the browser has no font service the page may read files from, so the font
// files are packaged with the assets (in the assets' fonts/ folder) and named here, per script;
// only the Latin font is in the first download: the CJK subset, the Thai and the Arabic fonts come
// later, fetched by the page when a text first needs them (or before the start, for a game in that
// language).
// Each script lists its files in order of preference; the first one packaged is used. The CJK
// entry takes the build's subset of the whole font (the characters of the assets and the text
// table) when the package has it, else the whole font. The whole CJK font is also the fallback
// for characters that arrive at run time (network messages, names): the page fetches it when the
// first character that no packaged font has is drawn, and writes it beside the packaged ones.

#include "engine/render/FontLookup.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

#include <emscripten.h>

#include <filesystem>

namespace tumblet {
namespace {

struct PackagedFont {
    const char* file;  // inside the assets folder
    int index;         // face inside a collection
    const char* family;
};

struct ScriptTable {
    const char* name;
    PackagedFont fonts[2];
};

// In the order of TextScript. Keep docs/platform-seams.md in step: the web build packages these.
constexpr ScriptTable kTable[4] = {
    {"Latin", {{"fonts/DejaVuSans.ttf", 0, "DejaVu Sans"}, {nullptr, 0, nullptr}}},
    {"Han", {{"fonts/wqy-microhei-subset.ttf", 0, "WenQuanYi Micro Hei"}, {"fonts/wqy-microhei.ttc", 0, "WenQuanYi Micro Hei"}}},
    {"Thai", {{"fonts/NotoSansThai-Regular.ttf", 0, "Noto Sans Thai"}, {nullptr, 0, nullptr}}},
    {"Arabic", {{"fonts/NotoSansArabic-Regular.ttf", 0, "Noto Sans Arabic"}, {nullptr, 0, nullptr}}},
};

// Scripts whose font is not in the first download: the page fetches it the first time a text of
// the script is drawn (or before the start, for a game in that language).
constexpr bool kLater[4] = {false, true, true, true};

constexpr PackagedFont kFallback = {"fonts/wqy-microhei.ttc", 0, "WenQuanYi Micro Hei"};

bool present(const PackagedFont& f, FontLibrary::FontFile& out) {
    const std::filesystem::path path = Assets::resolve(f.file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    out.path = path.string();
    out.index = f.index;
    out.family = f.family;
    return true;
}

}  // namespace

}  // namespace tumblet

// Asks the page for a font fetched when first needed (web/index.html: fetched once, then written
// under the assets folder at its name). Nothing without a page (node).
// clang-format off
EM_JS(void, tumblet_want_font, (const char* file), {
    if (Module.tumbletFonts) Module.tumbletFonts.want(UTF8ToString(file));
});
// clang-format on

namespace tumblet {

// Asked only for a character that no packaged font has: the first such character starts the
// fetch of the whole font, which is looked for again until it is there. Nothing else fetches it,
// so a game that only draws the packaged texts (in any language) never downloads it.
bool FontLookup::findFallback(FontLibrary::FontFile& out) {
    if (present(kFallback, out)) return true;
    tumblet_want_font(kFallback.file);
    return false;
}

bool FontLookup::mayArriveLater(TextScript script) { return kLater[static_cast<int>(script)]; }
bool FontLookup::fallbackMayArriveLater() { return true; }

bool FontLookup::find(TextScript script, FontLibrary::FontFile& out) {
    const ScriptTable& t = kTable[static_cast<int>(script)];
    for (const PackagedFont& f : t.fonts)
        if (f.file && present(f, out)) return true;
    if (kLater[static_cast<int>(script)]) {
        tumblet_want_font(t.fonts[0].file);
        return false;
    }
    Log::format("fonts: no font packaged for the {} script (looked for {})", t.name, t.fonts[0].file);
    return false;
}

}  // namespace tumblet
