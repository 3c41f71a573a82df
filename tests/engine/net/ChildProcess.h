#pragma once
// Test helper: a program run as a child process (a server the test talks to), its standard output
// and error read line by line. Killed and waited for when the helper goes.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tumblet::test {

class ChildProcess {
public:
    /// Starts argv[0] (looked up on PATH when it has no slash).
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        m_out = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int rc = ::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(m_out);
            throw std::runtime_error("cannot start " + argv[0]);
        }
    }
    ~ChildProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
        ::close(m_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// The first line (since the start) that contains `part`, waiting up to `timeout` for it;
    /// nullopt when it does not come or the program ends without it.
    std::optional<std::string> waitForLine(const std::string& part,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::size_t i = 0;
        for (;;) {
            for (; i < m_lines.size(); ++i)
                if (m_lines[i].find(part) != std::string::npos) return m_lines[i];
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(left)) return std::nullopt;
        }
    }
    /// Every line read so far.
    const std::vector<std::string>& lines() const { return m_lines; }
    /// The program's process id (0 once it has been waited for).
    pid_t pid() const { return m_pid; }
    void signal(int sig) {
        if (m_pid > 0) ::kill(m_pid, sig);
    }
    /// Waits for the program to end; its exit status (128 + the signal when a signal ended it).
    int wait() {
        if (m_pid <= 0) return m_status;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }
    bool running() {
        if (m_pid <= 0) return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == 0) return true;
        m_pid = 0;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }

    /// Whether `name` is a program on PATH.
    static bool onPath(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string rest = path ? path : "";
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string dir = rest.substr(0, colon);
            if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
            if (colon == std::string::npos) break;
            rest = rest.substr(colon + 1);
        }
        return false;
    }

private:
    /// Reads what is there within `timeout` into lines; false at the end of the output or on time-out.
    bool readSome(std::chrono::milliseconds timeout) {
        pollfd p{m_out, POLLIN, 0};
        int ready = 0;
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {  // a signal (a child's end) interrupts the wait: wait on for the time left
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0) return false;
        m_partial.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = m_partial.find('\n')) != std::string::npos;) {
            m_lines.push_back(m_partial.substr(0, nl));
            m_partial.erase(0, nl + 1);
        }
        return true;
    }

    pid_t m_pid = 0;
    int m_status = -1;
    int m_out = -1;
    std::string m_partial;
    std::vector<std::string> m_lines;
};

}  // namespace tumblet::test
