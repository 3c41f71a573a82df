#pragma once
// The debug log: plain lines without levels, written to standard error and kept in memory.
//
// Any thread may write. The in-memory copy keeps the first 1,000 and the last 10,000 lines so that a
// chatty scene cannot grow memory without bound; dumps and tests read it through lines().

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace tumblet {

class Log {
public:
    /// Writes one line (a trailing newline is not needed). Thread-safe.
    static void line(std::string_view text);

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

    static constexpr std::size_t kHeadLines = 1000;
    static constexpr std::size_t kTailLines = 10000;
};

} // namespace tumblet
