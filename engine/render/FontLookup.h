#pragma once
// Where the font file of each script comes from, one form per platform (chosen by the build):
// natively fontconfig picks an installed font (FontLookupNative.cpp); in the browser a fixed table
// names the font files packaged with the assets (FontLookupWeb.cpp, file names in
// docs/platform-seams.md). FontLibrary asks once per script and keeps the answer; a script whose
// font may arrive later (the browser fetches some fonts only when a text needs them) is asked again
// until its font is there.

#include "engine/render/Fonts.h"

namespace tumblet {

class FontLookup {
public:
    /// Fills `out` with the font for `script` and returns true; false (logged in one line) when no
    /// font covers the script. Where the script's font comes later, false (silently) until it is
    /// there, the first call asking for it.
    static bool find(TextScript script, FontLibrary::FontFile& out);
    /// Whether a font for `script` that find() did not find may still arrive (in the browser: a
    /// font the page fetches when first needed). Natively never.
    static bool mayArriveLater(TextScript script);
    /// Fills `out` with a font for characters that no script's font has and returns true; false
    /// while there is none (silently: asked again later). Natively there is none (the installed
    /// fonts are whole); in the browser it is the whole CJK font, which the page fetches when the
    /// first such character is asked for, behind the packaged subset.
    static bool findFallback(FontLibrary::FontFile& out);
    /// Whether the fallback that findFallback() did not find may still arrive (in the browser).
    static bool fallbackMayArriveLater();
};

}  // namespace tumblet
