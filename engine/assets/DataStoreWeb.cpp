// The data store of the web build: no threads, so each save is written at once (SyncDataStore,
// through AtomicFile into the page's in-memory file system), and the data folder is mounted on the
// browser's IndexedDB (IDBFS): open() loads the stored files into it, every successful save is
// written back at once (the flush below) and the next frame waits for that write to end
// (holdsFrames), so a score on the screen is a score in the storage. Syncs never overlap: a save
// during a sync asks for one more when it ends, which then carries every save made meanwhile.
//
// A sync lists the stored files before it writes, so its write begins some frames after the save.
// A page closed or hidden in that time (a tab closed, a phone switching apps, which may freeze or
// drop the page) would keep only the older save. So when the page becomes hidden (visibilitychange
// to hidden, pagehide) or the app flushes (settle of every file: the window losing focus), a save
// not yet stored is written at once: every file of the folder put in one transaction begun in that
// same event, which the browser lets finish even as the page goes. A sync follows it for what a
// put cannot carry (a file removed or renamed).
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

// The state lives on the page's module: {ready, mounted, syncing, again, error, ...}, with the two
// ways of storing the folder, sync() and flush(). `saves` counts the saves, `stored` the saves that
// a finished write holds, `flushed` the saves that the last write begun by flush() holds: a save is
// not stored yet while stored < saves.
// clang-format off
EM_JS(void, tumblet_storage_open, (const char* folderText), {
    var folder = UTF8ToString(folderText);
    var s = Module.tumbletStorage = {ready: false, mounted: false, syncing: false, again: false, error: "",
                                     mount: null, saves: 0, stored: 0, flushed: 0};
    var note = function(e) {
        if (!s.error) s.error = "a save cannot be stored in the browser's storage (" + ((e && e.message) || e) + ")";
    };
    // A sync of the folder back to IndexedDB, or one more after the running one.
    s.sync = function() {
        if (!s.mounted || !s.ready) return;
        if (s.syncing) {
            s.again = true;
            return;
        }
        s.syncing = true;
        var run = function() {
            var saves = s.saves;  // the sync lists the folder as it starts: it holds these saves
            FS.syncfs(false, function(e) {
                if (e) note(e);
                else if (saves > s.stored) s.stored = saves;
                if (s.again) {
                    s.again = false;
                    run();
                } else {
                    s.syncing = false;
                }
            });
        };
        run();
    };
    // Writes the saves not stored yet at once: every file and folder of the mount put in one
    // readwrite transaction, begun and committed before this returns (the database is open since
    // the folder was loaded). The entries are IDBFS's own (timestamp, mode, contents), so the sync
    // after it finds them equal. Nothing happens when every save is stored or such a write of it
    // has begun.
    s.flush = function() {
        if (!s.mounted || !s.ready || s.stored >= s.saves || s.flushed >= s.saves) return;
        var db = IDBFS.dbs[s.mount.mountpoint];
        if (!db) return;
        var saves = s.saves;
        var failed = function(e) {
            note(e);
            if (s.flushed === saves) s.flushed = 0;  // the next flush tries again
        };
        var transaction = null;
        try {
            var local = null;
            IDBFS.getLocalSet(s.mount, function(e, set) {
                if (e) throw e;
                local = set;
            });
            transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
            var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
            transaction.onabort = function() { failed(transaction.error || "the write was cancelled"); };
            transaction.oncomplete = function() {
                if (saves > s.stored) s.stored = saves;
            };
            Object.keys(local.entries).sort().forEach(function(path) {
                IDBFS.loadLocalEntry(path, function(e, entry) {
                    if (e) throw e;
                    store.put(entry, path);
                });
            });
            s.flushed = saves;
            if (transaction.commit) transaction.commit();  // sent now, not when this event's task ends
        } catch (e) {
            if (transaction) {
                try { transaction.abort(); } catch (ignored) {}
            }
            failed(e);
            return;
        }
        s.sync();  // for a file removed or renamed since the last sync
    };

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
        s.mount = FS.mount(IDBFS, {}, folder).mount;
    } catch (e) {
        done(e);
        return;
    }
    s.mounted = true;
    FS.syncfs(true, done);
    // The page going away: hidden (another tab, another app on a phone) or closed.
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") s.flush();
    });
    window.addEventListener("pagehide", function() { s.flush(); });
});
// clang-format on

// clang-format off
EM_JS(int, tumblet_storage_ready, (), {
    var s = Module.tumbletStorage;
    return !s || s.ready ? 1 : 0;
});
// clang-format on

// After each save: counted, and written to the page's storage at once (put and committed in the
// task of the save, so a renderer killed right after it still leaves the save in the browser's
// storage), then synced for what a put cannot carry.
// clang-format off
EM_JS(void, tumblet_storage_persist, (), {
    var s = Module.tumbletStorage;
    if (!s || !s.mounted || !s.ready) return;
    s.saves += 1;
    s.flushAt = performance.now();
    s.flush();
});
// clang-format on

// Whether a write begun by a save is still on its way, for at most 250 ms (storage that never
// answers must not stop the game): the next frame waits for it.
// clang-format off
EM_JS(int, tumblet_storage_holds_frames, (), {
    var s = Module.tumbletStorage;
    if (!s || !s.mounted || !s.ready || s.stored >= s.saves || s.flushed < s.saves) return 0;
    return performance.now() - (s.flushAt || 0) < 250 ? 1 : 0;
});
// clang-format on

// clang-format off
EM_JS(void, tumblet_storage_flush, (), {
    var s = Module.tumbletStorage;
    if (s) s.flush();
});
// clang-format on

// Hands over the error text noted since the last call (into `out`, at most `capacity` bytes with
// its NUL); returns its length, 0 when there is none.
// clang-format off
EM_JS(int, tumblet_storage_take_error, (char* out, int capacity), {
    var s = Module.tumbletStorage;
    if (!s || !s.error) return 0;
    var text = s.error;
    s.error = "";
    stringToUTF8(text, out, capacity);
    return lengthBytesUTF8(text);
});
// clang-format on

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
    /// Every file's (the app's flush, as when the window loses focus): a save not stored in the
    /// browser's storage yet is written there at once.
    void settle(const std::filesystem::path& path) override {
        m_files.settle(path);
        if (path.empty()) tumblet_storage_flush();
    }
    void open(const std::filesystem::path& folder) override { tumblet_storage_open(folder.string().c_str()); }
    bool holdsFrames() override { return tumblet_storage_holds_frames() != 0; }
    bool ready() override {
        if (!tumblet_storage_ready()) return false;
        logStorageError();
        return true;
    }

private:
    SyncDataStore m_files;
};

}  // namespace

std::unique_ptr<DataStore> DataStore::makeDefault() { return std::make_unique<BrowserDataStore>(); }

}  // namespace tumblet
