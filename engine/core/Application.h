#pragma once
// The device: its language, quitting the app, the screen size.

#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"

#include <functional>
#include <string_view>

namespace tumblet {

/// Device languages. The numbers are part of the save format (stored as integers): do not renumber.
// clang-format off
enum class SystemLanguage : int {
    Afrikaans = 0, Arabic = 1, Basque = 2, Belarusian = 3, Bulgarian = 4, Catalan = 5, Chinese = 6,
    Czech = 7, Danish = 8, Dutch = 9, English = 10, Estonian = 11, Faroese = 12, Finnish = 13,
    French = 14, German = 15, Greek = 16, Hebrew = 17, Hungarian = 18, Icelandic = 19,
    Indonesian = 20, Italian = 21, Japanese = 22, Korean = 23, Latvian = 24, Lithuanian = 25,
    Norwegian = 26, Polish = 27, Portuguese = 28, Romanian = 29, Russian = 30, SerboCroatian = 31,
    Slovak = 32, Slovenian = 33, Spanish = 34, Swedish = 35, Thai = 36, Turkish = 37,
    Ukrainian = 38, Vietnamese = 39, ChineseSimplified = 40, ChineseTraditional = 41, Unknown = 42
};
// clang-format on

/// Scene files may name languages ("English", "ChineseSimplified") instead of giving their numbers.
template <>
struct EnumNames<SystemLanguage> {
    static constexpr std::pair<const char*, SystemLanguage> values[] = {
        {"Afrikaans", SystemLanguage::Afrikaans},
        {"Arabic", SystemLanguage::Arabic},
        {"Basque", SystemLanguage::Basque},
        {"Belarusian", SystemLanguage::Belarusian},
        {"Bulgarian", SystemLanguage::Bulgarian},
        {"Catalan", SystemLanguage::Catalan},
        {"Chinese", SystemLanguage::Chinese},
        {"Czech", SystemLanguage::Czech},
        {"Danish", SystemLanguage::Danish},
        {"Dutch", SystemLanguage::Dutch},
        {"English", SystemLanguage::English},
        {"Estonian", SystemLanguage::Estonian},
        {"Faroese", SystemLanguage::Faroese},
        {"Finnish", SystemLanguage::Finnish},
        {"French", SystemLanguage::French},
        {"German", SystemLanguage::German},
        {"Greek", SystemLanguage::Greek},
        {"Hebrew", SystemLanguage::Hebrew},
        {"Hungarian", SystemLanguage::Hungarian},
        {"Icelandic", SystemLanguage::Icelandic},
        {"Indonesian", SystemLanguage::Indonesian},
        {"Italian", SystemLanguage::Italian},
        {"Japanese", SystemLanguage::Japanese},
        {"Korean", SystemLanguage::Korean},
        {"Latvian", SystemLanguage::Latvian},
        {"Lithuanian", SystemLanguage::Lithuanian},
        {"Norwegian", SystemLanguage::Norwegian},
        {"Polish", SystemLanguage::Polish},
        {"Portuguese", SystemLanguage::Portuguese},
        {"Romanian", SystemLanguage::Romanian},
        {"Russian", SystemLanguage::Russian},
        {"SerboCroatian", SystemLanguage::SerboCroatian},
        {"Slovak", SystemLanguage::Slovak},
        {"Slovenian", SystemLanguage::Slovenian},
        {"Spanish", SystemLanguage::Spanish},
        {"Swedish", SystemLanguage::Swedish},
        {"Thai", SystemLanguage::Thai},
        {"Turkish", SystemLanguage::Turkish},
        {"Ukrainian", SystemLanguage::Ukrainian},
        {"Vietnamese", SystemLanguage::Vietnamese},
        {"ChineseSimplified", SystemLanguage::ChineseSimplified},
        {"ChineseTraditional", SystemLanguage::ChineseTraditional},
        {"Unknown", SystemLanguage::Unknown}};
};

class Application {
public:
    /// The device language. Default: from the environment's locale (LC_ALL, LC_MESSAGES, LANG).
    static SystemLanguage systemLanguage();
    static void setSystemLanguage(SystemLanguage language);
    /// "en-US", "zh-CN", "zh-TW", "zh", "th-TH", "en_US.UTF-8" ... -> the language (Unknown if not known).
    static SystemLanguage languageFromLocaleTag(std::string_view tag);
    /// The locale tag the language came from ("zh-CN"), used for number formatting.
    static const char* localeTag();
    static void setLocaleTag(std::string_view tag);

    /// Asks the app to quit after this frame (no effect headless beyond stopping the run).
    static void quit();
    /// Work that must be done before the process ends, such as stopping and joining a thread:
    /// registered by whatever started it, run by the app's main through shutdown(). Main thread.
    static void atShutdown(std::function<void()> hook);
    /// Runs the registered work, the last registered first, and forgets it (a second call does
    /// nothing more).
    static void shutdown();
    static int screenWidth();
    static int screenHeight();
};

}  // namespace tumblet
