/*
 * Keeps the process-wide language setting and the list of shutdown hooks, and forwards quit and
 * screen size to the current engine. The language starts from the environment and can be replaced
 * by a tag or set directly. Both pieces of state live in function-local statics, so they are built
 * on first use, and nothing here locks them against changes from several threads.
 */
#include "engine/core/Application.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tumblet {
namespace {

// The first variable that is set, not empty and neither "C" nor "POSIX" wins, so LC_ALL overrides
// LANG.
std::string environmentLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v && std::string(v) != "C" && std::string(v) != "POSIX") return v;
    return "en-US";
}

// The order of the members matters: the language is initialised from the tag, so the tag must be
// declared first.
struct LanguageState {
    std::string tag = environmentLocale();
    SystemLanguage language = Application::languageFromLocaleTag(tag);
};

// The environment is read once, on the first call; changing the variables afterwards has no
// effect.
LanguageState& state() {
    static LanguageState s;
    return s;
}

}  // namespace

// Reduces a tag to a lower-case language and an upper-case remainder. "pt_BR.UTF-8" loses its
// encoding, becomes "pt-BR", then splits into "pt" and "BR" and gives Portuguese.
SystemLanguage Application::languageFromLocaleTag(std::string_view tagIn) {
    std::string tag(tagIn);
    if (auto dot = tag.find_first_of(".@"); dot != std::string::npos) tag.resize(dot);
    std::replace(tag.begin(), tag.end(), '_', '-');
    std::string lang = tag.substr(0, tag.find('-'));
    std::string rest = tag.size() > lang.size() ? tag.substr(lang.size() + 1) : "";
    std::transform(lang.begin(), lang.end(), lang.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return std::toupper(c); });
    // Chinese is the one language where the remainder decides: "zh" alone is Chinese, "zh_TW" and
    // "zh-Hant-HK" are Traditional, and anything else, such as "zh_CN", is Simplified.
    if (lang == "zh") {
        if (rest.empty()) return SystemLanguage::Chinese;
        if (rest == "TW" || rest == "HK" || rest == "MO" || rest.starts_with("HANT")) return SystemLanguage::ChineseTraditional;
        return SystemLanguage::ChineseSimplified;
    }
    static const std::pair<const char*, SystemLanguage> table[] = {
        {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},        {"eu", SystemLanguage::Basque},
        {"be", SystemLanguage::Belarusian},    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
        {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},        {"nl", SystemLanguage::Dutch},
        {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
        {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},        {"de", SystemLanguage::German},
        {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},        {"hu", SystemLanguage::Hungarian},
        {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},    {"it", SystemLanguage::Italian},
        {"ja", SystemLanguage::Japanese},      {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
        {"lt", SystemLanguage::Lithuanian},    {"nb", SystemLanguage::Norwegian},     {"no", SystemLanguage::Norwegian},
        {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},    {"ro", SystemLanguage::Romanian},
        {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
        {"hr", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
        {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},       {"th", SystemLanguage::Thai},
        {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
    };
    // The whole code has to match, so a three-letter code or an empty tag ends as Unknown.
    for (const auto& [code, language] : table)
        if (lang == code) return language;
    return SystemLanguage::Unknown;
}

SystemLanguage Application::systemLanguage() { return state().language; }
// Changes the language alone; the tag keeps its old value, so the two may differ until
// setLocaleTag sets both.
void Application::setSystemLanguage(SystemLanguage language) { state().language = language; }
// The pointer reaches into the stored string, so copy the text if it must outlive the next
// setLocaleTag.
const char* Application::localeTag() { return state().tag.c_str(); }
void Application::setLocaleTag(std::string_view tag) {
    state().tag = std::string(tag);
    state().language = languageFromLocaleTag(tag);
}

namespace {
std::vector<std::function<void()>>& shutdownHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

void Application::atShutdown(std::function<void()> hook) { shutdownHooks().push_back(std::move(hook)); }

// Runs the hooks in reverse order of registration, so what was set up last is torn down first: A
// then B runs as B, A. The list is left empty, so a second call runs only hooks added since.
void Application::shutdown() {
    // Taken out first: a hook that registers another does not extend this run.
    std::vector<std::function<void()>> hooks = std::exchange(shutdownHooks(), {});
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

void Application::quit() {
    // Does nothing when there is no current engine.
    if (Engine* e = Engine::currentOrNull()) e->quit();
}
// The cast drops any fraction: 1279.9 becomes 1279.
int Application::screenWidth() { return static_cast<int>(Engine::current().screenSize().x); }
int Application::screenHeight() { return static_cast<int>(Engine::current().screenSize().y); }

}  // namespace tumblet
