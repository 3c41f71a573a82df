// The data store of the web build: no threads, so each save is written at once (SyncDataStore,
// through AtomicFile into the page's in-memory file system), and the data folder is mounted on the
// browser's IndexedDB (IDBFS): open() loads the stored files into it, every successful save starts
// a sync back. Syncs never overlap: a save during a sync asks for one more when it ends, which
// then carries every save made meanwhile.
//
// Where the page has no IndexedDB (a private window that refuses it) the folder stays in memory:
// the game runs, and its saves last until the page closes (one log line says so). Under node the
// folder is the host's (NODERAWFS) or in memory, and nothing is mounted.

#include "engine/assets/DataStore.h"

#include "engine/assets/AtomicFile.h"
#include "engine/assets/SyncDataStore.h"
#include "engine/core/Log.h"

#include <emscripten.h>

#include <string>

// The state lives on the page's module: {ready, mounted, syncing, again, error}.
EM_JS(void, tumblet_storage_open, (const char* folderText), {
    var folder = UTF8ToString(folderText);
    var s = Module.tumbletStorage = {ready: false, mounted: false, syncing: false, again: false, error: ""};
    var done = function(e) {
        if (e) s.error = "the save folder cannot be loaded from the browser's storage (" + (e.message || e) + "): saves last until the page closes";
        s.ready = true;
    };
    if (typeof process === "object" && process.versions && process.versions.node) {
        done(null);  // node: the folder is the host's (NODERAWFS) or in memory, nothing to load
        return;
    }
    if (typeof indexedDB === "undefined" || typeof IDBFS === "undefined") {
        done(new Error("no IndexedDB here"));
        return;
    }
    try {
        FS.mkdirTree(folder);
        FS.mount(IDBFS, {}, folder);
    } catch (e) {
        done(e);
        return;
    }
    s.mounted = true;
    FS.syncfs(true, done);
});

EM_JS(int, tumblet_storage_ready, (), {
    var s = Module.tumbletStorage;
    return !s || s.ready ? 1 : 0;
});

EM_JS(void, tumblet_storage_persist, (), {
    var s = Module.tumbletStorage;
    if (!s || !s.mounted || !s.ready) return;
    if (s.syncing) {
        s.again = true;
        return;
    }
    s.syncing = true;
    var run = function() {
        FS.syncfs(false, function(e) {
            if (e && !s.error) s.error = "a save cannot be stored in the browser's storage (" + (e.message || e) + ")";
            if (s.again) {
                s.again = false;
                run();
            } else {
                s.syncing = false;
            }
        });
    };
    run();
});

// Hands over the error text noted since the last call (into `out`, at most `capacity` bytes with
// its NUL); returns its length, 0 when there is none.
EM_JS(int, tumblet_storage_take_error, (char* out, int capacity), {
    var s = Module.tumbletStorage;
    if (!s || !s.error) return 0;
    var text = s.error;
    s.error = "";
    stringToUTF8(text, out, capacity);
    return lengthBytesUTF8(text);
});

namespace tumblet {
namespace {

void logStorageError() {
    char text[512];
    if (tumblet_storage_take_error(text, sizeof text) > 0) Log::line(text);
}

class BrowserDataStore final : public DataStore {
public:
    BrowserDataStore()
        : m_files([](const std::filesystem::path& path, const std::string& bytes) {
              AtomicFile::replace(path, bytes);
              tumblet_storage_persist();
          }) {}

    void save(const std::filesystem::path& path, std::string bytes) override {
        m_files.save(path, std::move(bytes));
        logStorageError();  // of an earlier sync: the browser's answer comes after the save returns
    }
    void settle(const std::filesystem::path& path) override { m_files.settle(path); }
    void open(const std::filesystem::path& folder) override { tumblet_storage_open(folder.string().c_str()); }
    bool ready() override {
        if (!tumblet_storage_ready()) return false;
        logStorageError();
        return true;
    }

private:
    SyncDataStore m_files;
};

} // namespace

std::unique_ptr<DataStore> DataStore::makeDefault() { return std::make_unique<BrowserDataStore>(); }

} // namespace tumblet
