#pragma once
// The debug log: plain lines without levels, written to standard error and kept in memory.
//
// Any thread may write. The in-memory copy keeps the first 1,000 and the last 10,000 lines so that a
// chatty scene cannot grow memory without bound; dumps and tests read it through lines().
//
// Writing a line never waits for standard error: the line goes into a bounded buffer (kMaxQueued
// bytes) that a writer thread of the log's own empties. A reader that stalls (a log pipe nobody
// reads) holds up only that thread; lines that do not fit are dropped, and a line "(N log lines
// dropped: the log's output was not taken fast enough)" stands where they were. The buffer is
// written out when the program exits, waiting at most a second. (The browser build has no writer
// thread and writes at once: its console never blocks.)

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tumblet {

class Log {
public:
    /// Writes one line (a trailing newline is not needed). Thread-safe.
    static void line(std::string_view text);

    /// Writes one line of detail: kept like any line (dumps and tests read it), but printed to
    /// standard error only when verbose. For lines that come every frame (a rhythm note's distance),
    /// which would flood a phone's console.
    static void detail(std::string_view text);
    /// Whether detail lines are printed too (the launcher's --verbose). Default: false.
    static void setVerbose(bool verbose);
    static bool verbose();

    /// Formats with fmt and writes one line.
    template <typename... Args>
    static void format(fmt::format_string<Args...> f, Args&&... args) {
        line(fmt::format(f, std::forward<Args>(args)...));
    }

    /// The kept lines in order: the first 1,000, then (if more were written) the last 10,000.
    static std::vector<std::string> lines();

    /// Forgets every kept line (tests and the runner start from an empty log).
    static void clear();

    /// When silenced, lines are neither printed nor kept (benchmarks). Default: not silenced.
    static void setSilenced(bool silenced);
    static bool silenced();

    /// When false, lines are kept in memory but not printed to standard error. Default: true.
    static void setEcho(bool echo);

    /// Where the lines go: standard error (2, the default) or another open descriptor, such as
    /// standard output (1) for a program whose log is its output.
    static void setOutput(int fd);

    /// Waits until every line written so far has gone out, at most `timeout`; false on time-out.
    static bool flush(std::chrono::milliseconds timeout = std::chrono::seconds(1));

    /// `text` with its control characters (bytes below 0x20 and 0x7f) written as escapes (\n,
    /// \r, \t, \xNN), for putting what a peer or a file sent into a line: it can neither end
    /// the line, nor forge another, nor cut it short.
    static std::string escaped(std::string_view text);

    static constexpr std::size_t kHeadLines = 1000;
    static constexpr std::size_t kMaxQueued = 256 * 1024;
    static constexpr std::size_t kTailLines = 10000;

private:
    static void write(std::string_view text, bool print);
};

}  // namespace tumblet
