// The data stores behind DataFiles: both forms keep the order of saves across files and give each
// file its newest bytes; a writer thread that cannot start leaves nothing to wait for; the window
// going to the background flushes; a read clears only temporaries that no writer will finish.

#include "tests/support/EngineTest.h"

#include "engine/assets/AtomicFile.h"
#include "engine/assets/DataFiles.h"
#include "engine/assets/SyncDataStore.h"
#include "engine/assets/ThreadedDataStore.h"
#include "engine/core/Log.h"
#include "engine/input/SdlInput.h"

#include <SDL.h>
#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace tumblet::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

/// A file writer that records "<file>=<bytes>" for each write, in order, and can hold the writes
/// back until released (so a test can queue saves behind a write in progress).
class Recorder {
public:
    DataStore::FileWriter writer() {
        return [this](const fs::path& p, const std::string& bytes) {
            std::unique_lock lock(m_mutex);
            m_started = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_held; });
            if (m_delay.count() > 0) std::this_thread::sleep_for(m_delay);
            m_writes.push_back(p.filename().string() + "=" + bytes);
        };
    }
    void hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    void waitUntilAWriteStarted() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started; });
    }
    void setDelay(std::chrono::milliseconds d) { m_delay = d; }
    std::vector<std::string> writes() const {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false, m_started = false;
    std::chrono::milliseconds m_delay{0};
    std::vector<std::string> m_writes;
};

/// Runs `fn` and fails (ending the program: a waiter that never returns cannot be cancelled) when
/// it has not returned within `limit`.
template <typename Fn>
void mustReturnWithin(std::chrono::seconds limit, Fn fn, const char* what) {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    std::thread([fn = std::move(fn), done]() mutable {
        fn();
        done->set_value();
    }).detach();
    if (future.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not return within %lld s\n", what, static_cast<long long>(limit.count()));
        std::_Exit(1);
    }
}

ThreadedDataStore::ThreadStarter failingStarter() {
    return [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    };
}

enum class Form { Thread, Sync, FailedThread };

std::unique_ptr<DataStore> makeStore(Form f, DataStore::FileWriter w = {}) {
    switch (f) {
    case Form::Thread: return std::make_unique<ThreadedDataStore>(std::move(w));
    case Form::Sync: return std::make_unique<SyncDataStore>(std::move(w));
    case Form::FailedThread: return std::make_unique<ThreadedDataStore>(std::move(w), failingStarter());
    }
    return nullptr;
}

class DataStoreTest : public EngineTest {
protected:
    void TearDown() override {
        DataFiles::useStore(nullptr);  // back to the build's own form
        EngineTest::TearDown();
    }
    fs::path data() const { return DataFolder::path(); }
};

class EachForm : public DataStoreTest, public ::testing::WithParamInterface<Form> {};

TEST_P(EachForm, FilesGetTheirNewestBytesInTheOrderOfTheSaves) {
    Recorder rec;
    auto store = makeStore(GetParam(), rec.writer());
    mustReturnWithin(
        10s,
        [&] {
            store->save(data() / "a", "1");
            store->settle(data() / "a");
            EXPECT_THAT(rec.writes(), ElementsAre("a=1")) << "settling a file waits for its save";
            store->save(data() / "b", "1");
            store->save(data() / "c", "1");
            store->save(data() / "b", "2");
            store->settle({});
        },
        "saving and settling");
    const auto w = rec.writes();
    // b's first bytes may be merged away by the writer thread, never written after c.
    if (w.size() == 4) EXPECT_THAT(w, ElementsAre("a=1", "b=1", "c=1", "b=2"));
    else EXPECT_THAT(w, ElementsAre("a=1", "c=1", "b=2"));
    mustReturnWithin(
        10s, [&] { store.reset(); }, "the store's end");
}

TEST_P(EachForm, DataFilesReadWhatWasLastSavedThroughTheStore) {
    DataFiles::useStore(makeStore(GetParam()));
    mustReturnWithin(
        10s,
        [&] {
            for (int i = 0; i <= 50; ++i) DataFiles::save("rec.Json", std::to_string(i));
            DataFiles::save("other.Json", "x");
            EXPECT_EQ(DataFiles::read("rec.Json"), "50");
            EXPECT_TRUE(DataFiles::exists("other.Json"));
            DataFiles::flush();
        },
        "saving and reading");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data())) names.push_back(e.path().filename().string());
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("rec.Json", "other.Json"));
}

INSTANTIATE_TEST_SUITE_P(Forms, EachForm, ::testing::Values(Form::Thread, Form::Sync, Form::FailedThread), [](const auto& info) {
    switch (info.param) {
    case Form::Thread: return std::string("WriterThread");
    case Form::Sync: return std::string("Synchronous");
    case Form::FailedThread: return std::string("ThreadFailedToStart");
    }
    return std::string();
});

// Saves queued behind a write in progress: one file's saves in a row merge into its newest bytes,
// saves of different files keep their order.
TEST_F(DataStoreTest, TheWriterKeepsTheOrderAcrossFilesAndMergesOnlySavesInARow) {
    Recorder rec;
    rec.hold();
    ThreadedDataStore store(rec.writer());
    store.save(data() / "a", "0");
    rec.waitUntilAWriteStarted();
    for (const char* s : {"b=1", "a=1", "a=2", "c=1", "b=2", "b=3"}) store.save(data() / std::string(s, 1), s + 2);
    rec.release();
    store.settle({});
    EXPECT_THAT(rec.writes(), ElementsAre("a=0", "b=1", "a=2", "c=1", "b=3"));
}

TEST_F(DataStoreTest, AWriterFarBehindStaysBoundedAndEveryFileEndsWithItsNewestBytes) {
    Recorder rec;
    rec.hold();
    ThreadedDataStore store(rec.writer());
    store.save(data() / "x", "start");
    rec.waitUntilAWriteStarted();
    for (int i = 0; i < 5000; ++i) store.save(data() / (i % 2 ? "x" : "y"), std::to_string(i));
    rec.release();
    store.settle({});
    const auto w = rec.writes();
    EXPECT_LE(w.size(), ThreadedDataStore::kQueueLimit + 2);
    ASSERT_GE(w.size(), 3u);
    const std::vector<std::string> last(w.end() - 2, w.end());
    EXPECT_THAT(last, ::testing::UnorderedElementsAre("y=4998", "x=4999"));
}

// A platform without threads (or a process out of them): the first save finds the writer cannot
// start; it is logged once and every save is written before save() returns.
TEST_F(DataStoreTest, AWriterThreadThatCannotStartWritesAtOnceAndNothingWaits) {
    Recorder rec;
    auto store = std::make_unique<ThreadedDataStore>(rec.writer(), failingStarter());
    mustReturnWithin(
        10s,
        [&] {
            store->save(data() / "a", "1");
            EXPECT_THAT(rec.writes(), ElementsAre("a=1"));
            store->save(data() / "a", "2");
            EXPECT_THAT(rec.writes(), ElementsAre("a=1", "a=2"));
            store->settle(data() / "a");
            store->settle({});
            store.reset();
        },
        "saves, reads and the exit after a failed thread start");
    EXPECT_EQ(logLinesWith("the save writer thread cannot start").size(), 1u);

    // The same through DataFiles on the disk, as a build without threads runs it.
    DataFiles::useStore(std::make_unique<ThreadedDataStore>(DataStore::FileWriter{}, failingStarter()));
    mustReturnWithin(
        10s,
        [&] {
            DataFiles::save("PlayerDataManger.Json", "{}");
            EXPECT_EQ(DataFiles::read("PlayerDataManger.Json"), "{}");
            DataFiles::flush();
            DataFiles::useStore(nullptr);
        },
        "DataFiles after a failed thread start");
}

TEST_F(DataStoreTest, GoingToTheBackgroundFlushesPendingSaves) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    Recorder rec;
    rec.setDelay(50ms);  // slow enough that a save is still pending when the event arrives
    DataFiles::useStore(std::make_unique<ThreadedDataStore>(rec.writer()));
    int flushes = 0;
    {
        SdlInput input;
        input.setLeaveForegroundHook([&] {
            ++flushes;
            DataFiles::flush();
        });
        struct Case {
            const char* name;
            SDL_Event event;
            bool flushes;
        };
        auto windowEvent = [](Uint8 what) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = what;
            return e;
        };
        SDL_Event background{}, foreground{}, quit{};
        background.type = SDL_APP_WILLENTERBACKGROUND;
        foreground.type = SDL_APP_DIDENTERFOREGROUND;
        quit.type = SDL_KEYDOWN;
        const Case cases[] = {{"will enter background", background, true},
                              {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), true},
                              {"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), false},
                              {"did enter foreground", foreground, false},
                              {"a key", quit, false}};
        for (const Case& c : cases) {
            const std::size_t before = rec.writes().size();
            const int flushesBefore = flushes;
            DataFiles::save("PlayerDataManger.Json", c.name);
            SDL_Event e = c.event;
            SDL_PushEvent(&e);
            if (c.flushes) {
                EXPECT_EQ(flushes, flushesBefore + 1) << c.name;
                EXPECT_EQ(rec.writes().size(), before + 1) << c.name << ": on the disk when the event has been posted";
            } else {
                EXPECT_EQ(flushes, flushesBefore) << c.name;
            }
            DataFiles::flush();
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Once the input is gone its hook is no longer called.
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&e);
    EXPECT_EQ(flushes, 2);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

/// A child process that does nothing until it is killed: a writer that is still running.
pid_t startIdleProcess() {
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) pause();
    }
    return pid;
}

void setAge(const fs::path& p, std::chrono::seconds age) { fs::last_write_time(p, fs::file_time_type::clock::now() - age); }

// Temporaries of the save file next to it when it is read: only those no writer will finish go.
TEST_F(DataStoreTest, AReadClearsOnlyTemporariesThatNoWriterWillFinish) {
    const pid_t live = startIdleProcess();
    ASSERT_GT(live, 0);
    const pid_t dead = fork();
    if (dead == 0) std::_Exit(0);
    waitpid(dead, nullptr, 0);

    const std::string f = "PlayerDataManger.Json";
    std::ofstream(data() / f) << "{}";
    const auto tmpOf = [&](long pid) { return "." + f + "." + std::to_string(pid) + ".tmp"; };
    const std::string unnamed = "." + f + ".tmp";  // a writer of an older build, unnamed
    struct Case {
        std::string name;
        bool clearedFresh, clearedStale;  // after a read, when 1 s or 60 s old
    } cases[] = {
        {tmpOf(getpid()), true, true},  // this process's own: no write of it is in flight
        {tmpOf(live), false, false},    // another process, still running: however old, it stays
        {tmpOf(dead), false, true},     // its writer is gone: once it has stood still
        {unnamed, false, true},
        {".other.Json." + std::to_string(dead) + ".tmp", false, false},  // another file's
        {"." + f + ".12x.tmp", false, false},                            // not a temporary of ours
        {f + ".bad1", false, false},
    };
    for (const std::chrono::seconds age : {1s, 60s}) {
        for (const auto& c : cases) {
            std::ofstream(data() / c.name) << "partial";
            setAge(data() / c.name, age);
        }
        EXPECT_EQ(DataFiles::read(f), "{}");
        for (const auto& c : cases)
            EXPECT_EQ(!fs::exists(data() / c.name), age == 60s ? c.clearedStale : c.clearedFresh)
                << c.name << " aged " << age.count() << " s";
    }
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
}

TEST_F(DataStoreTest, AFailedWriteLeavesNoTemporaryBehind) {
    const fs::path target = data() / "folder-in-the-way";
    fs::create_directories(target / "inside");  // rename over a non-empty folder fails
    EXPECT_THROW(AtomicFile::replace(target, "bytes"), std::runtime_error);
    EXPECT_FALSE(fs::exists(AtomicFile::temporaryOf(target)));
}

}  // namespace
}  // namespace tumblet::test
