// The web form of NumberFormat::n0: the browser's Intl.NumberFormat, one formatter per locale kept
// on the page's module. "useGrouping: always" groups four-digit numbers too, as ICU does ("1.234"
// in es-ES, where the browser's default leaves "1234"); the default rounding (halves away from
// zero) is ICU's too. A tag the browser refuses formats as en-US, as ICU falls back to.

#include "engine/core/NumberFormat.h"

#include <emscripten.h>

#include <string>
#include <vector>

// Writes the text into `out` when it fits `capacity` bytes (with its NUL); returns the bytes it needs.
// clang-format off
EM_JS(int, tumblet_number_format_n0, (double value, const char* tagText, char* out, int capacity), {
    var tag = UTF8ToString(tagText).split(/[.@]/)[0].replace(/_/g, "-");
    if (tag === "" || tag === "C" || tag === "POSIX") tag = "en-US";
    var cache = Module.tumbletNumberFormats || (Module.tumbletNumberFormats = {});
    var format = cache[tag];
    if (!format) {
        var options = {maximumFractionDigits: 0, useGrouping: "always"};
        try {
            format = new Intl.NumberFormat(tag, options);
        } catch (e) {
            format = new Intl.NumberFormat("en-US", options);
        }
        cache[tag] = format;
    }
    var text = format.format(value);
    var need = lengthBytesUTF8(text) + 1;
    if (need <= capacity) stringToUTF8(text, out, capacity);
    return need;
});
// clang-format on

namespace tumblet {

std::string NumberFormat::n0(double value, std::string_view localeTag) {
    const std::string tag(localeTag);
    char small[64];
    const int need = tumblet_number_format_n0(value, tag.c_str(), small, sizeof small);
    if (need <= static_cast<int>(sizeof small)) return std::string(small);
    std::vector<char> big(static_cast<std::size_t>(need));
    tumblet_number_format_n0(value, tag.c_str(), big.data(), need);
    return std::string(big.data());
}

}  // namespace tumblet
