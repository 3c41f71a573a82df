// The save record: the file's name and exact content, reading rules, bad files, and crash safety.

#include "tests/support/EngineTest.h"

#include "engine/assets/Assets.h"
#include "engine/assets/DataFiles.h"
#include "engine/assets/SyncDataStore.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/foundation/NodeInstanceMono.h"
#include "game/foundation/PlayerDataManager.h"
#include "game/foundation/ReadWriteJson.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tumblet::SystemLanguage;

/// The file as it is on disk once every save handed to the writer has landed.
std::string readFile(const fs::path& p) {
    tumblet::DataFiles::flush();
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

/// ASCII text as UTF-16 with a byte-order mark.
std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

class SaveTest : public tumblet::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerDataManager::ResetInstanceForTests();
        folder = tumblet::DataFolder::path();
        file = folder / "PlayerDataManger.Json";
    }
    void TearDown() override {
        PlayerDataManager::ResetInstanceForTests();
        EngineTest::TearDown();
    }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path folder, file;
};

TEST_F(SaveTest, FirstRunGivesAFreshRecordAndWritesNothingUntilTheFirstSave) {
    PlayerSave& s = PlayerDataManager::Instance().Data();
    EXPECT_EQ(s.currPos, 0);
    EXPECT_EQ(s.fenshu, 0);
    EXPECT_EQ(s.savelanguage, SystemLanguage::Afrikaans);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(&PlayerDataManager::Instance(), &PlayerDataManager::Instance());
    s.fenshu = 3;
    PlayerDataManager::Instance().SaveData();
    EXPECT_EQ(readFile(file), R"({"currPos":0,"fenshu":3,"savelanguage":0})");
    PlayerDataManager::Instance().SetGameingLanuage(SystemLanguage::Thai);
    EXPECT_EQ(readFile(file), R"({"currPos":0,"fenshu":3,"savelanguage":36})");
    EXPECT_THAT(folderEntries(), ::testing::ElementsAre("PlayerDataManger.Json")) << "two saves leave one file";
}

struct ReadCase {
    const char* name;
    std::string bytes;
    int currPos, fenshu, language;
};

class ReadTable : public SaveTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTable, ReadsTheRecord) {
    const ReadCase& c = GetParam();
    writeFile(file, c.bytes);
    PlayerSave& s = PlayerDataManager::Instance().Data();
    EXPECT_EQ(s.currPos, c.currPos);
    EXPECT_EQ(s.fenshu, c.fenshu);
    EXPECT_EQ(static_cast<int>(s.savelanguage), c.language);
    EXPECT_EQ(readFile(file), c.bytes) << "reading does not rewrite the file";
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTable,
                         ::testing::Values(ReadCase{"plain", R"({"currPos":2,"fenshu":17,"savelanguage":41})", 2, 17, 41},
                                           ReadCase{"missing_language_reads_0", R"({"currPos":4,"fenshu":9})", 4, 9, 0},
                                           ReadCase{"spaces_and_unknown_members", "{ \"fenshu\" : 5 , \"extra\": true }", 0, 5,
                                                    0},
                                           ReadCase{"utf8_bom", "\xEF\xBB\xBF{\"fenshu\":8}", 0, 8, 0},
                                           ReadCase{"utf16le_bom", utf16(R"({"fenshu":7})", false), 0, 7, 0},
                                           ReadCase{"utf16be_bom", utf16(R"({"currPos":1})", true), 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveTest, OnlyTheExactFileNameIsRead) {
    writeFile(folder / "PlayerDataManager.Json", R"({"fenshu":99})");
    writeFile(folder / "PlayerDataManger.json", R"({"fenshu":98})");
    EXPECT_EQ(PlayerDataManager::Instance().Data().fenshu, 0);
}

TEST_F(SaveTest, UnreadableFileIsLoggedMovedAsideAndReplacedByAFreshRecord) {
    for (const std::string& bad : {std::string("{\"fenshu\":"), std::string(R"({"fenshu":"ten"})"), std::string("[1,2]")}) {
        PlayerDataManager::ResetInstanceForTests();
        tumblet::Log::clear();
        for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
        writeFile(file, bad);
        EXPECT_EQ(PlayerDataManager::Instance().Data().fenshu, 0) << bad;
        EXPECT_EQ(logLinesWith("PlayerDataManger.Json cannot be read").size(), 1u) << bad;
        EXPECT_THAT(folderEntries(), ::testing::ElementsAre("PlayerDataManger.Json.bad1")) << bad;
        EXPECT_EQ(readFile(folder / "PlayerDataManger.Json.bad1"), bad) << "the player's bytes are kept";
        PlayerDataManager::Instance().SaveData();
        EXPECT_EQ(readFile(file), R"({"currPos":0,"fenshu":0,"savelanguage":0})");
    }
}

TEST_F(SaveTest, StaleTemporaryFileNeverBlocksASave) {
    // Left by a writer killed a minute ago: the first read clears it.
    const fs::path stale = folder / ".PlayerDataManger.Json.tmp";
    writeFile(stale, "garbage from a killed writer, longer than the record");
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    PlayerDataManager::Instance().Data().fenshu = 1;
    PlayerDataManager::Instance().SaveData();
    EXPECT_EQ(readFile(file), R"({"currPos":0,"fenshu":1,"savelanguage":0})");
    EXPECT_THAT(folderEntries(), ::testing::ElementsAre("PlayerDataManger.Json"));
}

// Saves are written by a writer thread that keeps only the newest bytes of the file; a reader in
// the app must still see its own last save, never an older one.
TEST_F(SaveTest, SavesInQuickSuccessionLeaveTheNewestRecordForTheNextRead) {
    PlayerDataManager& m = PlayerDataManager::Instance();
    for (int i = 1; i <= 500; ++i) {
        m.Data().fenshu = i;
        m.SaveData();
    }
    PlayerDataManager::ResetInstanceForTests();  // the next use reads the file, without a flush
    EXPECT_EQ(PlayerDataManager::Instance().Data().fenshu, 500);
    EXPECT_THAT(folderEntries(), ::testing::ElementsAre("PlayerDataManger.Json"));
}

TEST_F(SaveTest, FailedSaveIsLoggedOnceAndTheNextSaveTriesAgain) {
    writeFile(folder.parent_path() / "not-a-folder", "");
    tumblet::DataFolder::set(folder.parent_path() / "not-a-folder" / "data");
    PlayerDataManager::Instance().Data().fenshu = 4;
    PlayerDataManager::Instance().SaveData();
    tumblet::DataFiles::flush();
    EXPECT_EQ(logLinesWith("save of PlayerDataManger.Json failed").size(), 1u);

    tumblet::DataFolder::set(folder);
    PlayerDataManager::Instance().SaveData();
    EXPECT_EQ(readFile(file), R"({"currPos":0,"fenshu":4,"savelanguage":0})");
}

TEST_F(SaveTest, StoreHelpers) {
    EXPECT_FALSE(ReadWriteJson::HaveJson("PlayerDataManger"));
    PlayerDataManager::Instance().SaveData();
    EXPECT_TRUE(ReadWriteJson::HaveJson("PlayerDataManger"));
    EXPECT_EQ(ReadWriteJson::GetTextFromResourceOrHotFix("Xml/a", ""), "Xml/a");
    EXPECT_EQ(ReadWriteJson::GetTextFromResourceOrHotFix("Xml/a", "bytes"), "Xml/a.bytes");
}

// ThreadSanitizer ends a forked child of a threaded process as soon as it starts a thread, so under
// it the children can only write synchronously.
#if defined(__SANITIZE_THREAD__)
constexpr bool kChildrenMayStartThreads = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kChildrenMayStartThreads = false;
#else
constexpr bool kChildrenMayStartThreads = true;
#endif
#else
constexpr bool kChildrenMayStartThreads = true;
#endif

// Kills a process that writes saves in a tight loop, at random moments, many times: after every kill
// the file must be there and hold a whole record, the one before or after the interrupted write.
// Both forms of the store: the writer thread, and the synchronous writes of a build without threads.
TEST_F(SaveTest, FileSurvivesTheWriterBeingKilledAtAnyMoment) {
    std::mt19937 rng(12345);
    for (const bool sync : {false, true}) {
        if (!sync && !kChildrenMayStartThreads) continue;
        if (sync) tumblet::DataFiles::useStore(std::make_unique<tumblet::SyncDataStore>());
        int last = -1;
        // The writer thread is running when the children are forked: they write their own saves only.
        PlayerDataManager::Instance().SaveData();
        tumblet::DataFiles::flush();
        for (int round = 0; round < 60; ++round) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                PlayerDataManager::ResetInstanceForTests();
                PlayerDataManager& m = PlayerDataManager::Instance();
                for (;;) {
                    ++m.Data().fenshu;
                    m.SaveData();
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 8000)(rng)));
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(fs::exists(file)) << "round " << round << (sync ? " (synchronous)" : "");
            const auto doc = nlohmann::json::parse(readFile(file));  // throws if half-written
            const int fenshu = doc.at("fenshu").get<int>();
            ASSERT_GE(fenshu, last) << "each run continues from the record on disk";
            last = fenshu;
        }
        EXPECT_GT(last, 0);
    }
    tumblet::DataFiles::useStore(nullptr);
}

class Holder : public NodeInstanceMono<Holder> {
    TUMBLET_COMPONENT(Holder)
};
TUMBLET_REFLECT(Holder) { t.base<NodeMono>(); }

TEST_F(SaveTest, BehaviourSingletonIsEmptyUntilCreatedAndLastCreatedWins) {
    EXPECT_FALSE(Holder::Instance());
    auto& a = engine->createObject("A").addComponent<Holder>();
    auto& b = engine->createObject("B").addComponent<Holder>();
    EXPECT_EQ(Holder::Instance().get(), &b);
    EXPECT_EQ(&b.ThisSceneObjects(), &b.ThisTransform().gameObject());
    engine->destroy(b.gameObject());
    frames(1);
    EXPECT_FALSE(Holder::Instance()) << "not the older live one";
    (void)a;
}

}  // namespace
