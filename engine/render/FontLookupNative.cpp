// The native font lookup: fontconfig, by preferred family, then any font it finds for the
// script's language. The chosen font must hold a sample character of the script, so that a
// substitute fontconfig offers for a missing family is not taken for it.

#include "engine/render/FontLookup.h"

#include "engine/core/Log.h"

#include <fontconfig/fontconfig.h>

namespace tumblet {
namespace {

struct ScriptFonts {
    const char* families[3];
    const char* lang;
    char32_t sample;
};

// Preferred families per script (in the order of TextScript), then any font for the language.
constexpr ScriptFonts kScripts[4] = {
    {{"DejaVu Sans", "Noto Sans", nullptr}, "en", U'A'},
    {{"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"}, "zh-cn", U'\u4F60'},
    {{"Noto Sans Thai", "Noto Sans Thai UI", nullptr}, "th", U'\u0E01'},
    {{"Noto Sans Arabic", "Noto Naskh Arabic", "DejaVu Sans"}, "ar", U'\u0627'},
};

bool fcLookup(const char* family, const char* lang, char32_t sample, FontLibrary::FontFile& out) {
    FcPattern* pat = family ? FcNameParse(reinterpret_cast<const FcChar8*>(family)) : FcPatternCreate();
    if (!pat) return false;
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    FcCharSet* chars = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, sample)) {
        out.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
        FcChar8* fam = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch) out.family = reinterpret_cast<const char*>(fam);
        ok = true;
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

bool FontLookup::find(TextScript script, FontLibrary::FontFile& out) {
    if (!FcInit()) Log::line("fonts: fontconfig failed to start");
    const ScriptFonts& s = kScripts[static_cast<int>(script)];
    for (const char* family : s.families)
        if (family && fcLookup(family, s.lang, s.sample, out)) return true;
    if (fcLookup(nullptr, s.lang, s.sample, out)) return true;
    Log::format("fonts: no font found for the language \"{}\"", s.lang);
    return false;
}

bool FontLookup::findFallback(FontLibrary::FontFile&) { return false; }
bool FontLookup::mayArriveLater(TextScript) { return false; }
bool FontLookup::fallbackMayArriveLater() { return false; }

}  // namespace tumblet
