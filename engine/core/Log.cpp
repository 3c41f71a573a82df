#include "engine/core/Log.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>
#include <cerrno>

namespace tumblet {
namespace {

struct LogStore {
    std::mutex mutex;
    std::vector<std::string> head;
    std::deque<std::string> tail;
    std::size_t dropped = 0;
    // Standard error's side: the lines waiting for the writer (each ending in a newline), the
    // lines dropped since the last one queued, and whether the writer holds a batch.
    std::string queued;
    std::size_t lost = 0;
    bool writing = false;
    bool writerStarted = false;
    std::condition_variable wake;  // the writer waits for lines
    std::condition_variable idle;  // flush() waits for the writer
};

// Never destroyed, so that threads and destructors that run while the program exits can still log.
LogStore& store() {
    static LogStore* s = new LogStore;
    return *s;
}

std::atomic<bool> g_silenced{false};
std::atomic<bool> g_echo{true};
std::atomic<int> g_output{2};
std::atomic<bool> g_verbose{false};

#ifndef __EMSCRIPTEN__
std::string lostNotice(std::size_t n) {
    return fmt::format("({} log lines dropped: the log's output was not taken fast enough)\n", n);
}

// Writes all of `bytes` to the log's output; gives up on an error other than an interruption.
void writeOut(const std::string& bytes) {
    const int fd = g_output.load();
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

void writerLoop() {
    LogStore& s = store();
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] { return !s.queued.empty(); });
        std::string batch;
        batch.swap(s.queued);
        s.writing = true;
        lock.unlock();
        writeOut(batch);
        lock.lock();
        s.writing = false;
        // Lines were dropped while that batch was written and none came after: tell it now.
        if (s.queued.empty() && s.lost > 0) {
            s.queued = lostNotice(s.lost);
            s.lost = 0;
        }
        if (s.queued.empty()) s.idle.notify_all();
    }
}
#endif

// Hands one line to standard error's side (the store's lock held).
void queueLine(LogStore& s, std::string_view text) {
#ifdef __EMSCRIPTEN__
    std::FILE* out = g_output.load() == 1 ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    (void)s;
#else
    if (s.queued.size() + text.size() + 1 > Log::kMaxQueued) {
        ++s.lost;
        return;
    }
    if (s.lost > 0) {
        s.queued += lostNotice(s.lost);
        s.lost = 0;
    }
    s.queued.append(text);
    s.queued.push_back('\n');
    if (!s.writerStarted) {
        s.writerStarted = true;
        std::thread(writerLoop).detach();
        // What is still queued goes out when the program ends (main returns or exit() is called).
        std::atexit([] { Log::flush(); });
    }
    s.wake.notify_one();
#endif
}

}  // namespace

void Log::line(std::string_view text) { write(text, true); }

void Log::detail(std::string_view text) { write(text, g_verbose.load(std::memory_order_relaxed)); }

void Log::setVerbose(bool verbose) { g_verbose.store(verbose); }
bool Log::verbose() { return g_verbose.load(); }

void Log::write(std::string_view text, bool print) {
    if (g_silenced.load(std::memory_order_relaxed)) return;
    LogStore& s = store();
    std::lock_guard lock(s.mutex);
    if (print && g_echo.load(std::memory_order_relaxed)) queueLine(s, text);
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

bool Log::flush(std::chrono::milliseconds timeout) {
    LogStore& s = store();
    std::unique_lock lock(s.mutex);
    return s.idle.wait_for(lock, timeout, [&] { return s.queued.empty() && !s.writing; });
}

std::string Log::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7f) {
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += fmt::format("\\x{:02x}", b);
        }
    }
    return out;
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
void Log::setOutput(int fd) { g_output.store(fd); }

}  // namespace tumblet
