// tumblet-roomload: a load program for the room server. It connects rooms × players clients over
// TCP, each joins its room ("load-<n>"), spawns one "PlayerSp" and sends its copy's transform
// `rate` times a second for `seconds`, then every client stops and the program reports how long
// each update took from its sender to each other player of the room (median, 99th percentile,
// largest) and how many arrived of those expected. The send time travels in the update itself
// (x, y, z and rotation hold it as four 12-bit parts of the microseconds since the program
// started, which floats carry exactly), so the delay is measured on one clock.
//
//   tumblet-roomload [--host H] --port P [--rooms 50] [--players 4] [--rate 20] [--seconds 30]
//                    [--threads 4] [--cpu-of PID]
//
// --cpu-of PID: the server's process on this machine, whose CPU time (user + system, all its
// threads, from /proc/PID/stat) is taken over the timed run alone (joins and the last second
// left out) and reported with the CPU per update delivered.
//
// Bounded: it ends by itself after the time asked for (plus a second to collect the last
// updates), and gives up on a server that does not welcome and join every client within 10 s.
// Output lines: "joined N clients", then "sent N", "received N of N expected",
// "delay median X ms p99 Y ms max Z ms", and with --cpu-of "server CPU X% of one core (S s of
// T s), U us per delivered update". Exit status 0 when every client joined, 1 otherwise.

#include "engine/net/codec/Endpoint.h"
#include "engine/net/codec/FrameCodec.h"
#include "engine/net/room/RoomProtocol.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>
#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace tumblet;

namespace {

const Clock::time_point kStart = Clock::now();

std::int64_t micros() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kStart).count(); }

/// One thread's share: its io_context, its clients' delays (only that thread writes them).
struct Worker {
    asio::io_context io;
    std::vector<std::int64_t> delays;  // µs
    std::int64_t sent = 0;
    std::int64_t received = 0;
};

struct Settings {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    int rooms = 50;
    int players = 4;
    int rate = 20;
    double seconds = 30;
    int threads = 4;
    int cpuOf = 0;  // the server's process id, 0: none
};

/// User + system time of process `pid` so far, in seconds (negative when it cannot be read).
double cpuSeconds(int pid) {
    std::FILE* f = std::fopen(fmt::format("/proc/{}/stat", pid).c_str(), "r");
    if (!f) return -1;
    char text[1024];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // Fields after the command name, which is in parentheses and may hold spaces: utime and stime
    // are the 14th and 15th fields of the line.
    const char* p = std::strrchr(text, ')');
    if (!p) return -1;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::atomic<int> g_joined{0};
std::atomic<bool> g_sending{false};  // every client joined: the timed run is on
std::atomic<bool> g_stop{false};     // the timed run is over: no more sends

class Client : public std::enable_shared_from_this<Client> {
public:
    Client(Worker& worker, const Settings& settings, int room)
        : m_worker(worker), m_settings(settings), m_socket(worker.io), m_timer(worker.io), m_room(room) {}

    void start(const tcp::endpoint& endpoint) {
        m_socket.async_connect(endpoint, [self = shared_from_this()](std::error_code ec) {
            if (ec) {
                std::fprintf(stderr, "tumblet-roomload: connect: %s\n", ec.message().c_str());
                return;
            }
            self->m_socket.set_option(tcp::no_delay(true));
            self->read();
        });
    }
    void close() {
        std::error_code ignored;
        m_timer.cancel();
        m_socket.close(ignored);
    }

private:
    void read() {
        m_socket.async_read_some(asio::buffer(m_buffer), [self = shared_from_this()](std::error_code ec, std::size_t n) {
            if (ec) return;
            self->m_cache.append(std::span<const std::uint8_t>(self->m_buffer.data(), n));
            while (auto body = net::decodeFrame(self->m_cache)) self->handle(room::parse(*body));
            self->read();
        });
    }

    void handle(const room::Message& m) {
        switch (m.kind) {
        case room::Kind::Welcome:
            m_id = m.are;
            send(room::frame(room::Kind::JoinOrCreate, 0, 0,
                             nlohmann::json{{"room", fmt::format("load-{}", m_room)}, {"maxPlayers", m_settings.players}}));
            break;
        case room::Kind::Joined:
            send(room::frame(room::Kind::Spawn, m_id * room::kViewsPerPlayer + 1, 0, nlohmann::json{{"template", "PlayerSp"}}));
            ++g_joined;
            tick();
            break;
        case room::Kind::Moved: {
            if (m.floats.size() != 4) break;
            std::int64_t sentAt = 0;
            for (int part = 3; part >= 0; --part)
                sentAt = sentAt << 12 | static_cast<std::int64_t>(m.floats[static_cast<std::size_t>(part)]);
            ++m_worker.received;
            m_worker.delays.push_back(micros() - sentAt);
            break;
        }
        case room::Kind::JoinRefused:
            std::fprintf(stderr, "tumblet-roomload: join refused: %s\n", m.fields.dump().c_str());
            break;
        default: break;
        }
    }

    void tick() {
        // Each client keeps its own phase in the period, as real players would.
        static thread_local std::mt19937 random(std::random_device{}());
        const auto period = std::chrono::microseconds(1000000 / m_settings.rate);
        m_timer.expires_after(
            m_first ? std::chrono::microseconds(std::uniform_int_distribution<int>(0, static_cast<int>(period.count()))(random))
                    : period);
        m_first = false;
        m_timer.async_wait([self = shared_from_this()](std::error_code ec) {
            if (ec || g_stop) return;
            if (g_sending) {
                const std::int64_t t = micros();
                self->send(room::frame(room::Kind::Transform, self->m_id * room::kViewsPerPlayer + 1, 0,
                                       std::vector<float>{float(t & 0xfff), float((t >> 12) & 0xfff), float((t >> 24) & 0xfff),
                                                          float((t >> 36) & 0xfff)}));
                ++self->m_worker.sent;
            }
            self->tick();
        });
    }

    void send(std::vector<std::uint8_t> bytes) {
        m_out.push_back(std::move(bytes));
        if (m_out.size() == 1) write();
    }
    void write() {
        asio::async_write(m_socket, asio::buffer(m_out.front()), [self = shared_from_this()](std::error_code ec, std::size_t) {
            if (ec) return;
            self->m_out.pop_front();
            if (!self->m_out.empty()) self->write();
        });
    }

    Worker& m_worker;
    const Settings& m_settings;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    int m_room;
    std::int32_t m_id = 0;
    bool m_first = true;
    std::array<std::uint8_t, 8192> m_buffer{};
    net::ByteList m_cache;
    std::deque<std::vector<std::uint8_t>> m_out;
};

bool number(const std::string& v, int& out, int low, int high) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size() && out >= low && out <= high;
}

constexpr const char* kUsage =
    "usage: tumblet-roomload [--host H] --port P [--rooms 50] [--players 4] [--rate 20] [--seconds 30] [--threads 4]";

/// The command line into `s`; the exit status when the program is to stop here (--help, or a bad
/// option on standard error).
std::optional<int> parseArguments(int argc, char** argv, Settings& s) {
    for (int i = 1; i + 1 < argc || (i < argc && std::string(argv[i]) == "--help"); i += 2) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::puts(kUsage);
            return 0;
        }
        const std::string v = argv[i + 1];
        int n = 0;
        bool ok = true;
        if (a == "--host") s.host = v;
        else if (a == "--port") {
            const auto port = net::parsePort(v);
            ok = port.has_value();
            s.port = port.value_or(0);
        } else if (a == "--rooms") ok = number(v, s.rooms, 1, 1000);
        else if (a == "--players") ok = number(v, s.players, 2, 16);
        else if (a == "--rate") ok = number(v, s.rate, 1, 100);
        else if (a == "--threads") ok = number(v, s.threads, 1, 64);
        else if (a == "--seconds") ok = number(v, n, 1, 600), s.seconds = n;
        else if (a == "--cpu-of") ok = number(v, s.cpuOf, 1, 1 << 30);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "tumblet-roomload: bad option %s %s\n", a.c_str(), v.c_str());
            return 2;
        }
    }
    if (s.port == 0) {
        std::fputs("tumblet-roomload: --port is needed\n", stderr);
        return 2;
    }
    return std::nullopt;
}

/// Every client, spread over the worker threads.
struct Load {
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::shared_ptr<Client>> clients;
    std::vector<std::thread> threads;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
};

/// Makes the workers and the clients (`s.players` to a room) and has each client connect to
/// `endpoint` on its worker's thread.
void startClients(Load& load, const Settings& s, const tcp::endpoint& endpoint) {
    for (int t = 0; t < s.threads; ++t) load.workers.push_back(std::make_unique<Worker>());
    const int total = s.rooms * s.players;
    for (int c = 0; c < total; ++c) {
        Worker& w = *load.workers[static_cast<std::size_t>(c) % load.workers.size()];
        load.clients.push_back(std::make_shared<Client>(w, s, c / s.players));
    }
    for (auto& w : load.workers) load.guards.push_back(asio::make_work_guard(w->io));
    for (std::size_t c = 0; c < load.clients.size(); ++c)
        asio::post(load.workers[c % load.workers.size()]->io, [client = load.clients[c], endpoint] { client->start(endpoint); });
    for (auto& w : load.workers) load.threads.emplace_back([&io = w->io] { io.run(); });
}

/// Waits up to 10 s for `total` clients to join; true when they all did.
bool waitForJoins(int total) {
    const auto joinDeadline = Clock::now() + std::chrono::seconds(10);
    while (g_joined < total && Clock::now() < joinDeadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool allJoined = g_joined == total;
    std::printf("joined %d clients\n", g_joined.load());
    std::fflush(stdout);
    return allJoined;
}

/// The timed run: its bounds and the server's CPU seconds at each (-1 when not measured).
struct TimedRun {
    double cpuBefore = -1, cpuAfter = -1;
    Clock::time_point start, end;
};

/// With every client joined, has them send for `s.seconds`; then stops every send.
TimedRun sendFor(const Settings& s, bool allJoined) {
    TimedRun run;
    if (allJoined) {
        run.cpuBefore = s.cpuOf ? cpuSeconds(s.cpuOf) : -1;
        run.start = Clock::now();
        g_sending = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<std::int64_t>(s.seconds * 1000)));
    }
    g_stop = true;
    if (allJoined) {
        run.end = Clock::now();
        run.cpuAfter = s.cpuOf ? cpuSeconds(s.cpuOf) : -1;
    }
    return run;
}

/// Lets the last updates arrive, closes every client and ends the worker threads.
void stopClients(Load& load) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the last updates on their way
    for (std::size_t c = 0; c < load.clients.size(); ++c)
        asio::post(load.workers[c % load.workers.size()]->io, [client = load.clients[c]] { client->close(); });
    load.guards.clear();
    for (auto& t : load.threads) t.join();
}

/// The report's lines: updates sent and received, their delays, and the server's CPU.
void report(const Load& load, const Settings& s, const TimedRun& run) {
    std::vector<std::int64_t> delays;
    std::int64_t sent = 0, received = 0;
    for (auto& w : load.workers) {
        delays.insert(delays.end(), w->delays.begin(), w->delays.end());
        sent += w->sent;
        received += w->received;
    }
    std::printf("sent %lld\n", static_cast<long long>(sent));
    std::printf("received %lld of %lld expected\n", static_cast<long long>(received),
                static_cast<long long>(sent * (s.players - 1)));
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        auto at = [&](double q) {
            return delays[std::min(delays.size() - 1, static_cast<std::size_t>(q * delays.size()))] / 1000.0;
        };
        std::printf("delay median %.3f ms p99 %.3f ms max %.3f ms\n", at(0.5), at(0.99), delays.back() / 1000.0);
    }
    if (run.cpuBefore >= 0 && run.cpuAfter >= 0) {
        const double cpu = run.cpuAfter - run.cpuBefore;
        const double wall = std::chrono::duration<double>(run.end - run.start).count();
        std::printf("server CPU %.1f%% of one core (%.2f s of %.2f s), %.3f us per delivered update\n", 100 * cpu / wall, cpu,
                    wall, received > 0 ? cpu * 1e6 / static_cast<double>(received) : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    if (const auto status = parseArguments(argc, argv, s)) return *status;
    const tcp::endpoint endpoint(asio::ip::make_address(s.host), s.port);
    Load load;
    startClients(load, s, endpoint);
    const bool allJoined = waitForJoins(s.rooms * s.players);
    const TimedRun run = sendFor(s, allJoined);
    stopClients(load);
    report(load, s, run);
    return allJoined ? 0 : 1;
}
