// The text table: which column each language reads, the language switch by index and its save
// record, lookup rules (first row wins, missing attributes, case, the empty key), relabelling of a
// layer's "I18n_" labels, failed loads, and the table shipped with the game.

#include "tests/support/EngineTest.h"

#include "engine/assets/Assets.h"
#include "engine/assets/DataFiles.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/ui/ReadTextConfig.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tumblet::GameObject;
using tumblet::SystemLanguage;
using tumblet::Text;

// Most cases write a small table, create a ReadTextConfig that loads it as the component is added,
// and compare GetText with a text that shows which row and column were read. The table must
// therefore be in place before makeTable, and a test that sets TextLanguage by hand calls
// ReloadConfigFile before it looks anything up. Tests that never write an asset read the shipped
// table instead. The current table, the player data and the device locale are global state, so the
// fixture and some tests reset them.
const char* const kColumns[] = {"Arab",     "Chiese",  "English", "Indonesian", "Jap",
                                "Portugal", "Spanish", "Thai",    "Turkey",     "Vietnamese"};

/// A row whose text in each column names the column: <item Type="UI" KEY="Probe" Arab="col:Arab" .../>
std::string probeRow(const std::string& type, const std::string& key) {
    // The values are pasted in unescaped, so type and key must not contain a quote, an ampersand
    // or a less-than sign.
    std::string row = "<item Type=\"" + type + "\" KEY=\"" + key + "\"";
    for (const char* c : kColumns) row += std::string(" ") + c + "=\"col:" + c + "\"";
    return row + "/>";
}

// A file that cannot be opened gives an empty string, on which the JSON parse in savedLanguage
// throws.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Resets the player data on both sides of a test, so that a language recorded by ChangeLanguage in
// one test is not met by the next.
class TextTableTest : public tumblet::test::EngineTest {
protected:
    void SetUp() override {
        // The base goes first: it moves the data folder to this test's temporary one before the
        // player data is reset.
        EngineTest::SetUp();
        PlayerDataManager::ResetInstanceForTests();
    }
    void TearDown() override {
        // The reset comes while the temporary data folder still exists; the base then flushes
        // pending saves and removes it.
        PlayerDataManager::ResetInstanceForTests();
        EngineTest::TearDown();
    }

    // Wraps the rows in the "root" element the loader looks for. writeAsset also switches the
    // assets root to the test's folder, so from this call on the shipped table is out of sight.
    void writeTable(const std::string& rows) {
        writeAsset("Resources/Xml/文本表.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" + rows + "\n</root>\n");
    }

    /// A root object with a ReadTextConfig; its creation reads the table at once.
    ReadTextConfig& makeTable(const std::string& name = "TextTable") {
        GameObject& g = engine->createObject(name);
        return g.addComponent<ReadTextConfig>();
    }

    // Reads the language back from the save file, not from PlayerDataManager, so it shows what
    // really reached the disk. Gives -1 when there is no save file; a file without the field makes
    // at() throw.
    int savedLanguage() const {
        // A save may still be waiting to be written; without the flush the file could be absent or
        // hold the previous language.
        tumblet::DataFiles::flush();
        const fs::path file = tumblet::DataFolder::path() / "PlayerDataManger.Json";
        if (!fs::exists(file)) return -1;
        return nlohmann::json::parse(readFile(file)).at("savelanguage").get<int>();
    }
};

// --- which column a language reads ------------------------------------------------------------------

struct ColumnCase {
    SystemLanguage language;
    const char* column;
};

// One row serves all cases, because its text names the column it came from: after a reload in Thai
// the lookup gives "col:Thai".
TEST_F(TextTableTest, EachLanguageReadsItsColumnAndEveryOtherReadsEnglish) {
    writeTable(probeRow("UI", "Probe"));
    ReadTextConfig& table = makeTable();
    // The three Chinese values share one column. The last six languages have no column of their
    // own and stand for the fallback to English.
    const ColumnCase cases[] = {
        {SystemLanguage::Arabic, "Arab"},
        {SystemLanguage::Chinese, "Chiese"},
        {SystemLanguage::ChineseSimplified, "Chiese"},
        {SystemLanguage::ChineseTraditional, "Chiese"},
        {SystemLanguage::Indonesian, "Indonesian"},
        {SystemLanguage::Japanese, "Jap"},
        {SystemLanguage::Portuguese, "Portugal"},
        {SystemLanguage::Spanish, "Spanish"},
        {SystemLanguage::Thai, "Thai"},
        {SystemLanguage::Turkish, "Turkey"},
        {SystemLanguage::Vietnamese, "Vietnamese"},
        {SystemLanguage::English, "English"},
        {SystemLanguage::French, "English"},
        {SystemLanguage::Italian, "English"},
        {SystemLanguage::German, "English"},
        {SystemLanguage::Korean, "English"},
        {SystemLanguage::Afrikaans, "English"},
        {SystemLanguage::Unknown, "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        // The mapping is checked apart from the load, so a failure shows whether the choice of
        // column or the reading of it went wrong.
        EXPECT_STREQ(ReadTextConfig::ColumnFor(c.language), c.column);
        // A loaded row holds the text of one column, so setting the field must be followed by a
        // reload before GetText can answer in the new language.
        table.TextLanguage = c.language;
        table.ReloadConfigFile();
        EXPECT_EQ(table.GetText("UI", "Probe"), std::string("col:") + c.column);
    }
}

TEST_F(TextTableTest, TheStartLanguageIsTheSceneValueNotTheDeviceLanguage) {
    writeTable(probeRow("UI", "Probe"));
    // Set before the table is created, because creation is when the table takes its City from the
    // locale.
    tumblet::Application::setLocaleTag("th-TH");
    ReadTextConfig& table = makeTable();
    // The locale tag is global, so it is put back for later tests. City still reads "TH" below,
    // since it was taken at creation.
    tumblet::Application::setLocaleTag("en-US");
    EXPECT_EQ(table.TextLanguage, SystemLanguage::English);
    EXPECT_EQ(table.GetText("UI", "Probe"), "col:English");
    EXPECT_EQ(table.City, "TH");
}

TEST_F(TextTableTest, CityIsTheRegionOfTheDeviceLocale) {
    // Hyphen and underscore both separate parts, and whatever follows a dot or an at sign is
    // dropped: "en_US.UTF-8" gives "US". A four-letter script is not a region, so "zh-Hant-TW"
    // gives "TW" and "sr-Latn" gives nothing, while the three digits of "es-419" count as one.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-CN", "CN"}, {"en_US.UTF-8", "US"}, {"zh-Hant-TW", "TW"}, {"es-419", "419"}, {"pt_BR@euro", "BR"}, {"th", ""},
        {"", ""},        {"sr-Latn", ""},
    };
    for (const auto& [tag, region] : cases) EXPECT_EQ(ReadTextConfig::RegionOf(tag), region) << tag;
}

// --- ChangeLanguage by index --------------------------------------------------------------------------

struct IndexCase {
    // A numbering of its own, not the value of SystemLanguage: 3 and 6 both mean Portuguese.
    int index;
    SystemLanguage language;
    const char* column;
};

TEST_F(TextTableTest, ChangeLanguageSetsTheLanguageOfItsIndexRecordsItAndReloads) {
    writeTable(probeRow("UI", "Probe"));
    ReadTextConfig& table = makeTable();
    // Indexes 5 and 9 record French and Italian although both read the English column, so language
    // and column are checked separately. The values tried outside 0 to 11, the smallest int among
    // them, give English.
    const IndexCase cases[] = {
        {0, SystemLanguage::English, "English"},
        {1, SystemLanguage::Turkish, "Turkey"},
        {2, SystemLanguage::Arabic, "Arab"},
        {3, SystemLanguage::Portuguese, "Portugal"},
        {4, SystemLanguage::Spanish, "Spanish"},
        {5, SystemLanguage::French, "English"},
        {6, SystemLanguage::Portuguese, "Portugal"},
        {7, SystemLanguage::Spanish, "Spanish"},
        {8, SystemLanguage::ChineseTraditional, "Chiese"},
        {9, SystemLanguage::Italian, "English"},
        {10, SystemLanguage::Indonesian, "Indonesian"},
        {11, SystemLanguage::Thai, "Thai"},
        {12, SystemLanguage::English, "English"},
        {-1, SystemLanguage::English, "English"},
        {1000, SystemLanguage::English, "English"},
        {std::numeric_limits<int>::min(), SystemLanguage::English, "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Start each case from a language that no case sets, so that a switch that does nothing shows.
        table.TextLanguage = SystemLanguage::Japanese;
        // Loads the Japanese text too. Otherwise the rows would still hold the previous case's
        // text, and neighbours that share a column, such as 12 and -1, would pass even if
        // ChangeLanguage did not reload.
        table.ReloadConfigFile();
        table.ChangeLanguage(c.index);
        EXPECT_EQ(table.TextLanguage, c.language);
        EXPECT_EQ(PlayerDataManager::Instance().Data().savelanguage, c.language);
        // The check above sees only the record in memory; this one proves that the switch also
        // wrote it, as the number of the enum value.
        EXPECT_EQ(savedLanguage(), static_cast<int>(c.language));
        EXPECT_EQ(table.GetText("UI", "Probe"), std::string("col:") + c.column);
    }
}

TEST_F(TextTableTest, ChangeLanguageRecordsTheLanguageEvenWhenTheReloadFails) {
    writeTable(probeRow("UI", "Probe"));
    ReadTextConfig& table = makeTable();
    // The first load has already succeeded, so only the reload inside ChangeLanguage meets the
    // missing file.
    fs::remove(tumblet::Assets::resolve("Resources/Xml/文本表.xml"));
    table.ChangeLanguage(11);
    EXPECT_EQ(savedLanguage(), static_cast<int>(SystemLanguage::Thai));
    // The old row does not survive: a reload that finds no resource leaves the table empty, so the
    // lookup gives the error text and not "col:English".
    EXPECT_EQ(table.GetText("UI", "Probe"), "错误文本:UI:Probe");
}

// --- lookups ----------------------------------------------------------------------------------------

TEST_F(TextTableTest, LookupRules) {
    // The element names differ on purpose: the loader takes each child element of the root
    // whatever its name, so "row" and "x" count like "item". The order matters as well, since the
    // last check addresses a row by its position.
    writeTable(R"(
  <item Type="UI" KEY="Dup" English="first"/>
  <item Type="UI" KEY="Other" English="other"/>
  <item Type="UI" KEY="Dup" English="second"/>
  <row Type="UI" KEY="NoEnglish" Thai="only thai"/>
  <x Type="UI" KEY="" English="empty key"/>
  <item Type="Menu" KEY="Dup" English="menu dup"/>
  <item KEY="NoType" English="no type"/>
  <item Type="ab" KEY="c" English="ab+c"/>)");
    ReadTextConfig& table = makeTable();
    struct Case {
        const char* name;
        std::string type, key, expected;
    };
    // The pairs "a", "bc" and "ab", "c" both join to "abc", so they tell apart only if type and
    // key are compared separately. The error text is a fixed prefix, then a colon, the type, a
    // colon and the key; with both empty just the two colons remain.
    const Case cases[] = {
        {"the first of two equal rows wins", "UI", "Dup", "first"},
        {"a row without the column reads empty, not as an error", "UI", "NoEnglish", ""},
        {"the empty key finds its row", "UI", "", "empty key"},
        {"the type separates equal keys", "Menu", "Dup", "menu dup"},
        {"a row without Type has the empty type", "", "NoType", "no type"},
        {"type and key are not run together", "a", "bc", "错误文本:a:bc"},
        {"type and key are kept apart", "ab", "c", "ab+c"},
        {"the type is case-sensitive", "ui", "Dup", "错误文本:ui:Dup"},
        {"the key is case-sensitive", "UI", "dup", "错误文本:UI:dup"},
        {"a missing key gives the error text", "UI", "Absent", "错误文本:UI:Absent"},
        {"the error text of the empty type and key", "", "", "错误文本::"},
    };
    for (const auto& c : cases) EXPECT_EQ(table.GetText(c.type, c.key), c.expected) << c.name;
    // Rows are never merged: all eight are kept, in file order.
    ASSERT_EQ(table.TextTableDic.size(), 8u);
    // Position 2 is the second "Dup" row, which is stored although GetText answers with the first.
    // The ASSERT on the size keeps this index in range.
    EXPECT_EQ(table.TextTableDic.entries()[2].text, "second");
}

// --- relabelling ------------------------------------------------------------------------------------

TEST_F(TextTableTest, ALayerRelabelsItsI18nLabelsInactiveOnesIncludedOnItsFirstFrameAndWhenEnabled) {
    // There is a row for the empty key but none for "Missing", so one label below finds text under
    // an empty name and another gets the error text.
    writeTable(probeRow("UI", "Title") + "\n" + probeRow("UI", "") + "\n" + probeRow("UI", "Deep"));
    // The table has to exist before UIBase is added below, because its onEnable already looks the
    // labels up.
    ReadTextConfig& table = makeTable();

    // Layer
    //   I18n_Title            (active)
    //   Panel                 (inactive)
    //     I18n_Deep           (inactive itself too)
    //     I18n_               (the empty key)
    //     I18n_Missing
    //     Plain               (not localised)
    //   i18n_Title            (prefix is case-sensitive)
    GameObject& layerObj = engine->createObject("Layer");
    // Each label starts with the same known text, so one that relabelling passes over can be
    // recognised by still showing it.
    auto label = [&](const std::string& name, tumblet::Transform* parent, bool active) -> Text& {
        GameObject& g = engine->createObject(name, parent);
        Text& t = g.addComponent<Text>();
        t.setText("scene text");
        g.setActive(active);
        return t;
    };
    Text& title = label("I18n_Title", &layerObj.transform(), true);
    GameObject& panel = engine->createObject("Panel", &layerObj.transform());
    Text& deep = label("I18n_Deep", &panel.transform(), false);
    Text& empty = label("I18n_", &panel.transform(), true);
    Text& missing = label("I18n_Missing", &panel.transform(), true);
    Text& plain = label("Plain", &panel.transform(), true);
    Text& lower = label("i18n_Title", &layerObj.transform(), true);
    panel.setActive(false);

    layerObj.addComponent<UIBase>();  // onEnable relabels at once
    // The key is what follows the prefix in the object's name, looked up under the type "UI":
    // "I18n_Title" asks for "Title", and "I18n_" for the empty key.
    EXPECT_EQ(title.text(), "col:English");
    EXPECT_EQ(deep.text(), "col:English");
    EXPECT_EQ(empty.text(), "col:English");
    EXPECT_EQ(missing.text(), "错误文本:UI:Missing");
    EXPECT_EQ(plain.text(), "scene text");
    EXPECT_EQ(lower.text(), "scene text");

    // A switch does not refresh labels that are showing ...
    table.ChangeLanguage(11);
    EXPECT_EQ(title.text(), "col:English");
    // ... the layer's next enabling does, for the inactive ones too.
    layerObj.setActive(false);
    layerObj.setActive(true);
    EXPECT_EQ(title.text(), "col:Thai");
    EXPECT_EQ(deep.text(), "col:Thai");

    // The first frame relabels as well.
    table.ChangeLanguage(2);
    // No frame has run in this test until now, so this is the layer's first one although it has
    // already been enabled twice.
    frames(1);
    EXPECT_EQ(title.text(), "col:Arab");
    EXPECT_EQ(deep.text(), "col:Arab");
}

TEST_F(TextTableTest, RelabellingWithoutATextTableIsANullReferenceLoggedOnce) {
    // The instance is static and outlives a single test, so it is cleared here to have no table
    // whatever ran before.
    ReadTextConfig::_instance.reset();
    GameObject& layerObj = engine->createObject("Layer");
    engine->createObject("I18n_Title", &layerObj.transform()).addComponent<Text>();
    layerObj.addComponent<UIBase>();
    // No frame is run, so the single line comes from the onEnable triggered by adding the
    // component.
    EXPECT_EQ(logLinesWith("NullReferenceError").size(), 1u);
}

// --- lifetime ---------------------------------------------------------------------------------------

TEST_F(TextTableTest, TheTableIsKeptAcrossLoadsAndTheLastCreatedCopyIsTheInstance) {
    writeTable(probeRow("UI", "Probe"));
    // Scene "a" holds a table and "b" does not, so loading "b" shows whether the table outlives
    // the scene it came from.
    writeAsset("scenes/a.json", R"({"objects": [{"name": "Table", "components": [{"type": "ReadTextConfig"}]}]})");
    writeAsset("scenes/b.json", R"({"objects": [{"name": "Other"}]})");
    engine->loadSceneNow("a");
    ReadTextConfig* first = ReadTextConfig::_instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->gameObject().kept());
    engine->loadSceneNow("b");
    EXPECT_EQ(ReadTextConfig::_instance.get(), first);
    EXPECT_EQ(ReadTextConfig::_instance->GetText("UI", "Probe"), "col:English");
    // Loading the scene that holds it again makes a second copy, which takes over _instance.
    engine->loadSceneNow("a");
    EXPECT_NE(ReadTextConfig::_instance.get(), first);
    // The first table lives on beside the second, so code that needs the current one must go
    // through _instance and not keep a pointer of its own.
    EXPECT_FALSE(first->isDestroyed());
}

// --- failed loads -------------------------------------------------------------------------------------

TEST_F(TextTableTest, AFailedLoadLogsTheResourceAndTheFaultAndKeepsTheRowsReadBeforeIt) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nullopt: no resource at all
        const char* fault;
        // Keys of the rows that stand before the fault and must still be found after it.
        std::vector<std::string> readKeys;
    };
    // Children are counted from 0 and text counts as a child, so stray text after one row is child
    // 1. Reading stops there: "A" is kept and "B", behind the text, is not. A document that does
    // not parse gives no rows at all, even though the row in it could be read by eye.
    const Case cases[] = {
        {"missing resource", std::nullopt, "the resource is missing", {}},
        {"not XML", std::string("<root><item Type=\"UI\" KEY=\"A\" English=\"a\"></root>"), "not an XML document", {}},
        {"no root", std::string("<table><item Type=\"UI\" KEY=\"A\" English=\"a\"/></table>"), "no \"root\" element", {}},
        {"a text child after one row",
         std::string(
             "<root><item Type=\"UI\" KEY=\"A\" English=\"a\"/>stray text<item Type=\"UI\" KEY=\"B\" English=\"b\"/></root>"),
         "child 1 of \"root\" is not an element",
         {"A"}},
        {"a CDATA child first",
         std::string("<root><![CDATA[x]]><item Type=\"UI\" KEY=\"A\" English=\"a\"/></root>"),
         "child 0 of \"root\" is not an element",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one fault line, so the lines of the case before must be gone.
        tumblet::Log::clear();
        writeAsset("Resources/Xml/keep.txt", "");  // make sure the test assets root is in use
        const fs::path file = tumblet::Assets::resolve("Resources/Xml/文本表.xml");
        // Removes the file the previous case left. In the first case there is none, which
        // fs::remove reports by returning false, not by throwing.
        fs::remove(file);
        if (c.file) writeAsset("Resources/Xml/文本表.xml", *c.file);

        ReadTextConfig& table = makeTable();
        // The load ran inside makeTable, so its log line is already there without running a frame.
        const auto lines = logLinesWith("text table");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], HasSubstr("\"Xml/文本表\""));
        EXPECT_THAT(lines[0], HasSubstr("Resources/Xml/文本表.xml"));
        EXPECT_THAT(lines[0], HasSubstr(c.fault));
        EXPECT_EQ(table.TextTableDic.size(), c.readKeys.size());
        // The expected text is fixed because "A" is the only key listed in the cases; a new key
        // would need its own text.
        for (const auto& k : c.readKeys) EXPECT_EQ(table.GetText("UI", k), "a");
        // In every case "B" is either absent from the file or behind the fault.
        EXPECT_EQ(table.GetText("UI", "B"), "错误文本:UI:B");
        // The object is still kept across loads and answers lookups with the error text.
        EXPECT_TRUE(table.gameObject().kept());
        // The object is kept across loads, so it is destroyed by hand and does not stay beside the
        // next case's table.
        engine->destroy(table.gameObject());
        frames(1);
    }
}

// --- the table shipped with the game --------------------------------------------------------------------

TEST_F(TextTableTest, TheShippedTableHasEveryColumnOfEveryRowAndNoDuplicateKeys) {
    // No asset is written in this test, so the assets root is still the project's own and this is
    // the real table.
    const std::string text = tumblet::Assets::readText("Resources/Xml/文本表.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    std::set<std::pair<std::string, std::string>> keys;
    int rows = 0;
    for (const pugi::xml_node row : doc.child("root").children()) {
        // The loader stops at a child that is not an element, so one here would cut off all rows
        // after it.
        ASSERT_EQ(row.type(), pugi::node_element);
        const std::pair<std::string, std::string> key{row.attribute("Type").value(), row.attribute("KEY").value()};
        EXPECT_TRUE(keys.insert(key).second) << "duplicate " << key.first << ":" << key.second;
        // pugixml gives an empty string for an absent attribute, so this catches a missing column
        // as well as an empty one.
        for (const char* c : kColumns) EXPECT_STRNE(row.attribute(c).value(), "") << key.second << " lacks " << c;
        ++rows;
    }
    // Without a "root" element the loop above would run zero times and pass; this makes such a
    // file fail.
    EXPECT_GT(rows, 0);

    // And it loads without a fault line.
    ReadTextConfig& table = makeTable();
    // Equal counts show that the loader kept each row the direct parse found.
    EXPECT_EQ(table.TextTableDic.size(), static_cast<std::size_t>(rows));
    EXPECT_TRUE(logLinesWith("text table").empty());
}

// Reads the shipped table, as nothing is written first. The first load is in the start language,
// so the reload is what brings in the Chinese column.
TEST_F(TextTableTest, TheShippedTableHasTheResultAndMenuTextsOfTheBoxDropGame) {
    ReadTextConfig& table = makeTable();
    table.TextLanguage = SystemLanguage::ChineseSimplified;
    table.ReloadConfigFile();
    // The texts the result labels and the menu show on a Chinese device.
    const std::pair<const char*, const char*> rows[] = {
        {"GameOver", "游戏结束"}, {"Congratulations", "恭喜过关"}, {"Continue", "继续游戏"},
        {"Restart", "重新开始"},  {"BackMenu", "返回主菜单"},      {"Quit", "退出"},
        {"Title", "Tumblet"},
    };
    for (const auto& [key, text] : rows) EXPECT_EQ(table.GetText("UI", key), text) << key;
}

}  // namespace
