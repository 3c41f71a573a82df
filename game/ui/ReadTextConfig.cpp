/*
 * Loads one language column of an XML table into memory and answers text lookups from it.
 * Creation, a language change and a live reload all go through ReadTextConfigFile, which empties
 * the rows and refills them from the column that ColumnFor picks for TextLanguage. Lookups
 * therefore depend on the last read, and after a failed one they give the error text for the rows
 * that were not reached. The locale helpers are independent of the table and work on their
 * arguments alone.
 */
#include "game/ui/ReadTextConfig.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/PlayerDataManager.h"

#include <pugixml.hpp>

#include <cctype>
#include <optional>

using namespace tumblet;

namespace {
// A live reload (--watch) reads the text table again, before the scene's labels are made anew.
const bool g_rereadOnReload = (Assets::addCache([] {
                                   // The test covers a reload that comes before a table has been
                                   // created. The comma expression around addCache lets the
                                   // registration run while this constant is being initialised.
                                   if (ReadTextConfig* table = ReadTextConfig::_instance.get()) table->ReloadConfigFile();
                               }),
                               true);
}  // namespace

// The path must be set before the first read, and later reads reuse it. That first read takes the
// column of the scene-set TextLanguage; the saved choice is not consulted here.
void ReadTextConfig::onCreate() {
    _instance = Ref<ReadTextConfig>(this);
    City = RegionOf(Application::localeTag());
    TextTableDic.clear();
    path = kTablePath;
    ReadTextConfigFile(path);
    keepAcrossLoads(gameObject());
    UIBase::onCreate();
}

// A missing row "Start" of type "UI" gives "错误文本:UI:Start". tabletext::get recognises a miss by
// this prefix, so it has to stay at the front. A row that exists with an empty text is a hit and
// returns "".
std::string ReadTextConfig::GetText(const std::string& _type, const std::string& _key) const {
    if (const std::string* text = TextTableDic.find(_type, _key)) return *text;
    return kErrorText + _type + ":" + _key;
}

void ReadTextConfig::ChangeLanguage(int type) {
    TextLanguage = LanguageForIndex(type);
    // The choice is recorded before the reload, so a failed reload still keeps it.
    PlayerDataManager::Instance().SetGameingLanuage(TextLanguage);
    // Only the rows change here. Labels already on screen keep their old text until their layer
    // runs GetText() or is enabled again.
    ReadTextConfigFile(path);
}

void ReadTextConfig::ReloadConfigFile() { ReadTextConfigFile(path); }

const char* ReadTextConfig::ColumnFor(SystemLanguage language) {
    switch (language) {
    case SystemLanguage::Arabic: return "Arab";
    case SystemLanguage::Chinese:
    case SystemLanguage::ChineseSimplified:
    case SystemLanguage::ChineseTraditional: return "Chiese";
    case SystemLanguage::Indonesian: return "Indonesian";
    case SystemLanguage::Japanese: return "Jap";
    case SystemLanguage::Portuguese: return "Portugal";
    case SystemLanguage::Spanish: return "Spanish";
    case SystemLanguage::Thai: return "Thai";
    case SystemLanguage::Turkish: return "Turkey";
    case SystemLanguage::Vietnamese: return "Vietnamese";
    // French and Italian can be chosen by index but have no case here, so they read the English
    // column.
    default: return "English";
    }
}

SystemLanguage ReadTextConfig::LanguageForIndex(int type) {
    static constexpr SystemLanguage byIndex[] = {
        SystemLanguage::English,    SystemLanguage::Turkish,    SystemLanguage::Arabic,
        SystemLanguage::Portuguese, SystemLanguage::Spanish,    SystemLanguage::French,
        SystemLanguage::Portuguese, SystemLanguage::Spanish,    SystemLanguage::ChineseTraditional,
        SystemLanguage::Italian,    SystemLanguage::Indonesian, SystemLanguage::Thai,
    };
    // The negative test comes first and the size is cast to int, so both -1 and 12 end as English
    // instead of indexing outside the twelve entries.
    if (type < 0 || type >= static_cast<int>(std::size(byIndex))) return SystemLanguage::English;
    return byIndex[type];
}

std::string ReadTextConfig::RegionOf(std::string_view tag) {
    // The encoding or modifier is cut first. Otherwise "en_US.UTF-8" would give the subtag
    // "US.UTF", which is neither two letters nor three digits, and the region would be lost.
    if (auto end = tag.find_first_of(".@"); end != std::string_view::npos) tag = tag.substr(0, end);
    const auto sep = tag.find_first_of("-_");
    if (sep == std::string_view::npos) return {};
    // The region is the first subtag after the language of two letters or three digits
    // ("zh-Hant-TW" -> "TW").
    std::string_view rest = tag.substr(sep + 1);
    // Walks the subtags until one has the shape of a region: for "sr-Latn-rs", "Latn" is passed
    // over and "rs" is returned as "RS"; "es-419" gives "419". A tag ending in its separator, such
    // as "en-", leaves nothing to walk and gives "".
    while (!rest.empty()) {
        const auto next = rest.find_first_of("-_");
        const std::string_view sub = rest.substr(0, next);
        // The length is tested before the characters are indexed, and the casts are needed because
        // isalpha and isdigit are undefined for negative char values.
        const bool letters = sub.size() == 2 && std::isalpha(static_cast<unsigned char>(sub[0])) &&
                             std::isalpha(static_cast<unsigned char>(sub[1]));
        const bool digits = sub.size() == 3 && std::isdigit(static_cast<unsigned char>(sub[0])) &&
                            std::isdigit(static_cast<unsigned char>(sub[1])) && std::isdigit(static_cast<unsigned char>(sub[2]));
        if (letters || digits) {
            std::string out(sub);
            for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return out;
        }
        if (next == std::string_view::npos) break;
        rest = rest.substr(next + 1);
    }
    return {};
}

std::string ReadTextConfig::ResourceFile(const std::string& resourcePath) { return "Resources/" + resourcePath + ".xml"; }

void ReadTextConfig::ReadTextConfigFile(const std::string& filename) {
    // Emptied before anything can fail, so rows of the previous language never mix with the new
    // ones and the count in the log line belongs to this read alone.
    TextTableDic.clear();
    const std::string file = ResourceFile(filename);
    auto fail = [&](const std::string& fault) {
        Log::format("text table \"{}\" ({}): {}; {} rows read", filename, file, fault, TextTableDic.size());
    };

    std::optional<std::string> text;
    try {
        text = Assets::tryReadText(file);
    } catch (const std::exception& e) {
        // Ending the exception here lets onCreate go on to keepAcrossLoads and the base class even
        // when the table cannot be read.
        fail(e.what());
        return;
    }
    if (!text) {
        fail("the resource is missing");
        return;
    }

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text->data(), text->size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        fail(fmt::format("not an XML document: {} at byte {}", parsed.description(), parsed.offset));
        return;
    }
    const pugi::xml_node root = doc.child("root");
    if (!root) {
        fail("no \"root\" element");
        return;
    }

    const char* column = ColumnFor(TextLanguage);
    int index = 0;
    for (const pugi::xml_node row : root.children()) {
        // Comments do not reach this test, because parse_default drops them, as it does whitespace
        // between rows. Stray text does, and it ends the read; index counts from 0.
        if (row.type() != pugi::node_element) {
            fail(fmt::format("child {} of \"root\" is not an element", index));
            return;
        }
        // A row without the column's attribute is still added, with an empty text, so looking it
        // up gives "" and not the error text.
        TextTableDic.add({row.attribute("Type").value(), row.attribute("KEY").value()}, row.attribute(column).value());
        ++index;
    }
}

TUMBLET_REFLECT(ReadTextConfig) {
    t.base<UIBase>();
    t.optional("activeLayer");  // a layer by descent only: it never opens or closes
    t.field("TextLanguage", &ReadTextConfig::TextLanguage);
    t.readOnly("City", [](const ReadTextConfig& c) { return c.City; });
    t.readOnly("rows", [](const ReadTextConfig& c) { return static_cast<int>(c.TextTableDic.size()); });
    t.method("ChangeLanguage", &ReadTextConfig::ChangeLanguage);
    t.method("ReloadConfigFile", &ReadTextConfig::ReloadConfigFile);
}
