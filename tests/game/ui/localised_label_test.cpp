// The games' own labels from the text table: every row of the shipped table has all ten columns,
// every key a shipped scene or template names is in it, and a label reads the player's language
// (the chosen one over the device's, English for a language without a column, the key itself for
// a missing row).

#include "tests/support/EngineTest.h"

#include "engine/assets/Assets.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Text.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/ui/DuoyuWenben.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <set>

namespace tumblet::test {
namespace {

// The table's attribute names, spelled exactly as the XML spells them; changing a spelling here
// makes every row fail the check in tableKeys.
const char* const kColumns[] = {"Arab",     "Chiese",  "English", "Indonesian", "Jap",
                                "Portugal", "Spanish", "Thai",    "Turkey",     "Vietnamese"};

// Returns the rows as Type:KEY, such as UI:KeyAttack, the same form collectKeys builds, and checks
// the columns of each row on the way.
std::set<std::string> tableKeys() {
    const auto xml = Assets::tryReadText("Resources/Xml/文本表.xml");
    EXPECT_TRUE(xml.has_value());
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml->data(), xml->size()));
    std::set<std::string> keys;
    for (const pugi::xml_node row : doc.child("root").children()) {
        SCOPED_TRACE(row.attribute("KEY").value());
        // pugixml reads an absent attribute as an empty string, so a missing column and a blank
        // one both fail here.
        for (const char* column : kColumns) EXPECT_STRNE(row.attribute(column).value(), "") << column;
        keys.insert(std::string(row.attribute("Type").value()) + ":" + row.attribute("KEY").value());
    }
    return keys;
}

// Walks the whole JSON tree and adds a file and key pair for each DuoyuWenben object, however
// deep. Duplicates are kept, so a missing row is reported for every file that names it.
void collectKeys(const nlohmann::json& j, const std::string& file, std::vector<std::pair<std::string, std::string>>& out) {
    if (j.is_object()) {
        // A component without a group falls back to UI. One without a key still yields an entry,
        // with nothing after the colon, and is looked up like the rest.
        if (j.value("type", "") == "DuoyuWenben") out.emplace_back(file, j.value("group", "UI") + ":" + j.value("key", ""));
        for (const auto& [k, v] : j.items()) collectKeys(v, file, out);
    } else if (j.is_array()) {
        for (const auto& v : j) collectKeys(v, file, out);
    }
}

TEST(LocalisedLabels, EveryRowHasTenColumnsAndEveryKeyTheGamesNameIsARow) {
    const std::set<std::string> keys = tableKeys();
    std::vector<std::pair<std::string, std::string>> used;
    for (const char* folder : {"scenes", "templates"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(Assets::root() / folder))
            if (e.path().extension() == ".json") {
                std::ifstream in(e.path());
                collectKeys(nlohmann::json::parse(in), e.path().filename().string(), used);
            }
    // Without this floor, a renamed component type would leave the list empty and the loop below
    // would pass without checking anything.
    EXPECT_GT(used.size(), 20u);
    for (const auto& [file, key] : used) EXPECT_TRUE(keys.count(key)) << file << " names " << key;
}

class LocalisedLabelTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Drops player data left by an earlier test, so that no chosen language hides the device's
        // one.
        PlayerDataManager::ResetInstanceForTests();
        saved = Application::systemLanguage();
    }
    void TearDown() override {
        Application::setSystemLanguage(saved);
        EngineTest::TearDown();
        PlayerDataManager::ResetInstanceForTests();
    }
    SystemLanguage saved = SystemLanguage::English;
};

TEST_F(LocalisedLabelTest, ALabelReadsThePlayersLanguageAndFollowsItsChange) {
    Application::setSystemLanguage(SystemLanguage::Chinese);
    GameObject& o = engine->createObject("Caption");
    // Kept inactive until the key is set, because the label writes its text on activation: the
    // check after setActive(true) comes before any frame has run.
    o.setActive(false);
    Text& text = o.addComponent<Text>();
    auto& label = o.addComponent<DuoyuWenben>();
    label.key = "KeyAttack";
    o.setActive(true);
    EXPECT_EQ(text.text(), "攻击") << "the device's language while none is chosen";

    PlayerDataManager::Instance().Data().savelanguage = SystemLanguage::Spanish;
    frames(1);
    EXPECT_EQ(text.text(), "Atacar") << "the chosen language, at once";
    PlayerDataManager::Instance().Data().savelanguage = SystemLanguage::French;
    frames(1);
    EXPECT_EQ(text.text(), "Attack") << "no column of its own: English";

    GameObject& w = engine->createObject("World");
    w.setActive(false);
    TextMesh& mesh = w.addComponent<TextMesh>();
    w.addComponent<DuoyuWenben>().key = "NoSuchRow";
    w.setActive(true);
    EXPECT_EQ(mesh.text(), "NoSuchRow");
    EXPECT_EQ(logLinesWith("no row UI:NoSuchRow").size(), 1u);
    // The static lookup takes the language as an argument, so the French chosen above plays no
    // part here.
    EXPECT_EQ(DuoyuWenben::text("UI", "NetErrorLost", SystemLanguage::Thai), "การเชื่อมต่อกับเซิร์ฟเวอร์ขาดหาย");
}

}  // namespace
}  // namespace tumblet::test
