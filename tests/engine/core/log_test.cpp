// The debug log when its reader stalls: writing a line never waits for the output, lines that do
// not fit in the log's buffer are dropped and counted, and the count is told once the reader is back.

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tumblet {
namespace {

using namespace std::chrono_literals;

TEST(Log, AStalledReaderNeverHoldsUpTheWriterOfALine) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const int savedErr = ::dup(2);
    ::dup2(fds[1], 2);             // standard error is now a pipe that nobody reads yet
    constexpr int kLines = 20000;  // 2 MB: far more than the pipe and the log's buffer hold
    auto writing = std::async(std::launch::async, [] {
        for (int i = 0; i < kLines; ++i) Log::format("line {} {}", i, std::string(100, 'x'));
    });
    const bool finished = writing.wait_for(5s) == std::future_status::ready;

    // The reader comes back: it gets the first lines, then the count of those dropped, then what
    // is written after.
    std::string out;
    auto readUntil = [&](const std::string& part) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (out.find(part) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        }
    };
    readUntil(" log lines dropped");
    Log::line("line after");
    readUntil("line after\n");
    writing.wait();
    Log::flush(1s);
    ::dup2(savedErr, 2);
    ::close(savedErr);
    ::close(fds[0]);
    ::close(fds[1]);
    Log::clear();

    EXPECT_TRUE(finished) << "writing the lines waited for the reader";
    EXPECT_EQ(out.rfind("line 0 ", 0), 0u);
    // Whole lines only: every line is one that was written, or a count of those dropped (one for
    // each gap: the writer may take a batch while the lines still come).
    std::size_t written = 0, dropped = 0, notices = 0;
    for (std::size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = out.substr(at, nl - at);
        if (line.rfind("line ", 0) == 0) {
            ++written;
        } else {
            ASSERT_EQ(line.rfind("(", 0), 0u) << line;
            ASSERT_NE(line.find(" log lines dropped"), std::string::npos) << line;
            dropped += std::stoul(line.substr(1));
            ++notices;
        }
    }
    EXPECT_GT(dropped, 0u);
    EXPECT_GE(notices, 1u);
    EXPECT_NE(out.find("line after\n"), std::string::npos);
    EXPECT_EQ(written + dropped, static_cast<std::size_t>(kLines) + 1);  // and "line after"
}
TEST(Log, EscapedShowsControlCharactersAsEscapes) {
    EXPECT_EQ(Log::escaped("plain text, \"quoted\" and ünïcode"), "plain text, \"quoted\" and ünïcode");
    EXPECT_EQ(Log::escaped(std::string_view("a\nb\rc\td\0e\x1b\x7f", 11)), "a\\nb\\rc\\td\\x00e\\x1b\\x7f");
}

}  // namespace
}  // namespace tumblet
