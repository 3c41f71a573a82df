/*
 * Writes log lines to standard error and keeps a bounded copy in memory. One mutex guards the
 * stored lines and the printing, while the two switches are atomics that can be changed without
 * it. The first lines fill a fixed head; later ones go through a tail that discards its oldest.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

namespace tumblet {
namespace {

struct LogStore {
    std::mutex mutex;
    std::vector<std::string> head;
    std::deque<std::string> tail;
    std::size_t dropped = 0;
};

// Never destroyed, so that threads and destructors that run while the program exits can still log.
LogStore& store() {
    static LogStore* s = new LogStore;
    return *s;
}

std::atomic<bool> g_silenced{false};
std::atomic<bool> g_echo{true};

} // namespace

void Log::line(std::string_view text) {
    if (g_silenced.load(std::memory_order_relaxed)) return;
    LogStore& s = store();
    std::lock_guard lock(s.mutex);
    // Printing under the lock keeps each text together with its newline when several threads log.
    if (g_echo.load(std::memory_order_relaxed)) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s.head.size() < kHeadLines) {
        s.head.emplace_back(text);
        return;
    }
    s.tail.emplace_back(text);
    if (s.tail.size() > kTailLines) {
        s.tail.pop_front();
        ++s.dropped;
    }
}

std::vector<std::string> Log::lines() {
    LogStore& s = store();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> out(s.head.begin(), s.head.end());
    out.insert(out.end(), s.tail.begin(), s.tail.end());
    return out;
}

void Log::clear() {
    LogStore& s = store();
    std::lock_guard lock(s.mutex);
    s.head.clear();
    s.tail.clear();
    s.dropped = 0;
}

void Log::setSilenced(bool silenced) { g_silenced.store(silenced); }
bool Log::silenced() { return g_silenced.load(); }
void Log::setEcho(bool echo) { g_echo.store(echo); }

} // namespace tumblet
