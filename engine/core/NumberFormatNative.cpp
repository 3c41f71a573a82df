// The native form of NumberFormat::n0: ICU's number formatter.

#include "engine/core/NumberFormat.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace tumblet {
namespace {

/// "de_DE.UTF-8" / "de-DE" -> an ICU locale. ICU reads both forms; the charset and modifier go.
icu::Locale localeOf(std::string_view tag) {
    std::string t(tag);
    if (auto cut = t.find_first_of(".@"); cut != std::string::npos) t.resize(cut);
    if (t.empty() || t == "C" || t == "POSIX") t = "en-US";
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icu::Locale::forLanguageTag(t, status);
    if (U_FAILURE(status) || loc.isBogus()) loc = icu::Locale(t.c_str());
    return loc;
}

/// One formatter per locale in use, made once: a roll-up label formats every frame.
struct Cache {
    std::string tag;
    std::unique_ptr<icu::NumberFormat> format;
};

icu::NumberFormat* formatterFor(std::string_view tag) {
    thread_local Cache cache;
    if (cache.format && cache.tag == tag) return cache.format.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(localeOf(tag), status));
    if (U_FAILURE(status) || !f) {
        status = U_ZERO_ERROR;
        f.reset(icu::NumberFormat::createInstance(icu::Locale::getUS(), status));
        if (U_FAILURE(status)) f.reset();
    }
    if (f) {
        f->setGroupingUsed(true);
        f->setMinimumFractionDigits(0);
        f->setMaximumFractionDigits(0);
        f->setRoundingMode(icu::NumberFormat::kRoundHalfUp);  // halves away from zero
    }
    cache.tag = std::string(tag);
    cache.format = std::move(f);
    return cache.format.get();
}

}  // namespace

std::string NumberFormat::n0(double value, std::string_view localeTag) {
    icu::NumberFormat* f = formatterFor(localeTag);
    if (!f) return std::to_string(static_cast<long long>(value));
    icu::UnicodeString text;
    f->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace tumblet
