#include "engine/net/redis/RedisRoomDirectory.h"

#include <fmt/format.h>
#include <hiredis.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tumblet::redis {
namespace {

using Clock = std::chrono::steady_clock;

// Gets the room for ARGV[1] when nobody holds it, renews it when ARGV[1] does; returns the holder.
constexpr const char* kClaimScript =
    "local v = redis.call('GET', KEYS[1]) "
    "if not v then redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return ARGV[1] end "
    "if v == ARGV[1] then redis.call('PEXPIRE', KEYS[1], ARGV[2]) end "
    "return v";
// Deletes the key when ARGV[1] still holds it.
constexpr const char* kReleaseScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

/// After a failed connect or command, requests fail at once for this long instead of each waiting
/// for a Redis that does not answer.
constexpr auto kRetryPause = std::chrono::milliseconds(500);
/// Requests waiting at most; a claim or renewal beyond is answered at once as failed.
constexpr std::size_t kMaxQueued = 64;
/// How long the releases still queued at shutdown may take, together.
constexpr auto kShutdownBudget = std::chrono::milliseconds(500);

struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Splits into whole seconds and leftover microseconds: 1500 ms becomes 1 s and 500000 µs.
timeval timevalOf(std::chrono::milliseconds ms) {
    return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

}  // namespace

struct RedisRoomDirectory::Impl {
    explicit Impl(Options o) : options(std::move(o)) {
        selfValue =
            nlohmann::json{{"host", options.self.host}, {"port", options.self.port}, {"wsPort", options.self.wsPort}}.dump();
        ttlText = std::to_string(options.timeToLive.count());
        thread = std::thread([this] { run(); });
    }

    Options options;
    std::string selfValue;  // this server's entry, compared byte for byte by the scripts
    std::string ttlText;

    /// A request: done by `run` before its deadline, or answered by `fail` without being done
    /// (the queue is full, or the deadline passed while it waited). A release has no answer.
    struct Job {
        Clock::time_point deadline;
        std::function<void(Clock::time_point deadline)> run;
        std::function<void(std::string error)> fail;
        std::string release;  // the room a release gives up (sent even at shutdown)
    };

    // Shared with the callers' threads, under `mutex`.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::thread thread;

    // The directory's thread only.
    redisContext* context = nullptr;
    bool fresh = false;  // `context` has carried no command yet
    std::string lastError;
    // Connection attempts before this moment are refused at once; it is moved forward after a
    // failed connect.
    Clock::time_point retryAt{};

    void post(Job job) {
        {
            std::unique_lock lock(mutex);
            if (stopping) return;
            // Releases are one per room the server held: they always wait their turn.
            if (queue.size() < kMaxQueued || !job.release.empty()) {
                queue.push_back(std::move(job));
                lock.unlock();
                wake.notify_one();
                return;
            }
        }
        if (job.fail)
            job.fail(fmt::format("Redis {}:{}: {} requests are waiting already", options.host, options.port, kMaxQueued));
    }

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            if (Clock::now() >= job.deadline) {
                // Waited behind a slow Redis: answered now, as the caller could wait no longer.
                if (job.fail)
                    job.fail(
                        fmt::format("Redis {}:{}: no answer within {} ms", options.host, options.port, options.timeout.count()));
                continue;
            }
            job.run(job.deadline);
        }
        // Stopping: the claims and renewals still queued are dropped (nobody waits for them);
        // the releases go out together, so that other servers can make those rooms at once.
        std::vector<std::vector<std::string>> releases;
        {
            std::lock_guard lock(mutex);
            for (const Job& job : queue)
                if (!job.release.empty()) releases.push_back(releaseCommand(job.release));
            queue.clear();
        }
        if (!releases.empty()) {
            std::string ignored;  // an entry not deleted expires with its time to live
            commands(releases, Clock::now() + std::min<Clock::duration>(kShutdownBudget, options.timeout), ignored);
        }
        disconnect();
    }

    void disconnect() {
        if (context) redisFree(context);
        context = nullptr;
    }

    /// The time left until `deadline`, at least a millisecond.
    static std::chrono::milliseconds left(Clock::time_point deadline) {
        return std::max(std::chrono::milliseconds(1),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }

    /// A live connection, or null with `lastError` saying why. `pause`: honour the pause after a
    /// failure (a retry on a connection found dead does not wait).
    redisContext* connection(Clock::time_point deadline, bool pause = true) {
        if (context) return context;
        if (pause && Clock::now() < retryAt) return nullptr;
        context =
            redisConnectWithTimeout(options.host.c_str(), options.port, timevalOf(std::min(options.timeout, left(deadline))));
        if (!context || context->err) {
            lastError = fmt::format("Redis {}:{}: {}", options.host, options.port, context ? context->errstr : "out of memory");
            disconnect();
            retryAt = Clock::now() + kRetryPause;
            return nullptr;
        }
        fresh = true;
        return context;
    }

    /// Sends every command in one round trip, answered by `deadline`; their replies, or an error
    /// for the whole batch. A connection that turns out dead (Redis restarted since it last
    /// answered) is replaced once at once.
    std::vector<Reply> commands(const std::vector<std::vector<std::string>>& batch, Clock::time_point deadline,
                                std::string& error) {
        std::vector<Reply> replies;
        error.clear();
        for (int attempt = 0;; ++attempt) {
            redisContext* c = connection(deadline, attempt == 0);
            if (!c) {
                error = lastError;
                return replies;
            }
            const bool wasFresh = fresh;
            fresh = false;
            if (send(c, batch, deadline, replies, error)) return replies;
            disconnect();  // a broken or timed-out connection is not reused
            replies.clear();
            if (wasFresh || attempt > 0 || Clock::now() + std::chrono::milliseconds(10) >= deadline) {
                lastError = error;  // what the requests failed at once during the pause report
                retryAt = Clock::now() + kRetryPause;
                return replies;
            }
            error.clear();
        }
    }

    bool send(redisContext* c, const std::vector<std::vector<std::string>>& batch, Clock::time_point deadline,
              std::vector<Reply>& replies, std::string& error) {
        redisSetTimeout(c, timevalOf(left(deadline)));
        for (const auto& args : batch) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lengths;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data());
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            void* raw = nullptr;
            if (redisGetReply(c, &raw) != REDIS_OK) {
                error = fmt::format("Redis {}:{}: {}", options.host, options.port,
                                    c->errstr[0] ? c->errstr : "the connection failed");
                return false;
            }
            replies.emplace_back(static_cast<redisReply*>(raw));
        }
        return true;
    }

    std::vector<std::string> releaseCommand(const std::string& name) const {
        return {"EVAL", kReleaseScript, "1", keyOf(name), selfValue};
    }

    // The "1" is the number of keys: the room's key becomes KEYS[1], this server's entry ARGV[1]
    // and the lifetime in milliseconds ARGV[2].
    std::vector<std::string> claimCommand(const std::string& name) const {
        return {"EVAL", kClaimScript, "1", keyOf(name), selfValue, ttlText};
    }

    /// The holder named by a claim's reply: nullopt when it is us; an error for a reply that does
    /// not name a server.
    std::optional<room::ServerAddress> holderOf(const redisReply& r, std::string& error) const {
        if (r.type == REDIS_REPLY_ERROR) {
            error = fmt::format("Redis {}:{}: {}", options.host, options.port, std::string(r.str, r.len));
            return std::nullopt;
        }
        if (r.type != REDIS_REPLY_STRING) {
            error = "Redis: an unexpected reply to a claim";
            return std::nullopt;
        }
        const std::string value(r.str, r.len);
        if (value == selfValue) return std::nullopt;
        const nlohmann::json j = nlohmann::json::parse(value, nullptr, false);
        if (!j.is_object() || !j.contains("host") || !j["host"].is_string() || !j.contains("port") ||
            !j["port"].is_number_unsigned() || j["port"].get<unsigned>() > 65535) {
            error = fmt::format("Redis: the entry of a room names no server: {}", value.substr(0, 200));
            return std::nullopt;
        }
        room::ServerAddress a;
        a.host = j["host"].get<std::string>();
        a.port = static_cast<std::uint16_t>(j["port"].get<unsigned>());
        if (j.contains("wsPort") && j["wsPort"].is_number_unsigned() && j["wsPort"].get<unsigned>() <= 65535)
            a.wsPort = static_cast<std::uint16_t>(j["wsPort"].get<unsigned>());
        return a;
    }
};

RedisRoomDirectory::RedisRoomDirectory(Options options) : m(std::make_unique<Impl>(std::move(options))) {}

// Queued jobs hold a bare pointer to Impl, so the thread must be joined before Impl is destroyed.
RedisRoomDirectory::~RedisRoomDirectory() { shutdown(); }

std::string RedisRoomDirectory::keyOf(const std::string& name) { return "tumblet:room:" + name; }

const room::ServerAddress& RedisRoomDirectory::self() const { return m->options.self; }

std::chrono::milliseconds RedisRoomDirectory::timeToLive() const { return m->options.timeToLive; }

void RedisRoomDirectory::claim(const std::string& name, std::function<void(Claim)> done) {
    auto answer = std::make_shared<std::function<void(Claim)>>(std::move(done));
    Impl::Job job;
    job.deadline = Clock::now() + m->options.timeout;
    job.run = [impl = m.get(), name, answer](Clock::time_point deadline) {
        Claim result;
        auto replies = impl->commands({impl->claimCommand(name)}, deadline, result.error);
        if (result.error.empty()) {
            result.holder = impl->holderOf(*replies.front(), result.error);
            result.ours = result.error.empty() && !result.holder;
        }
        if (!result.error.empty()) result.holder.reset();
        (*answer)(std::move(result));
    };
    job.fail = [answer](std::string error) {
        Claim result;
        result.error = std::move(error);
        (*answer)(std::move(result));
    };
    m->post(std::move(job));
}

void RedisRoomDirectory::renew(std::vector<std::string> names,
                               std::function<void(std::vector<std::pair<std::string, room::ServerAddress>>, std::string)> done) {
    auto answer = std::make_shared<decltype(done)>(std::move(done));
    Impl::Job job;
    job.deadline = Clock::now() + m->options.timeout;
    job.run = [impl = m.get(), names = std::move(names), answer](Clock::time_point deadline) {
        std::vector<std::vector<std::string>> batch;
        for (const std::string& name : names) batch.push_back(impl->claimCommand(name));
        std::string error;
        auto replies = impl->commands(batch, deadline, error);
        std::vector<std::pair<std::string, room::ServerAddress>> lost;
        for (std::size_t i = 0; i < replies.size(); ++i) {
            std::string itsError;
            if (auto holder = impl->holderOf(*replies[i], itsError)) lost.emplace_back(names[i], *holder);
            if (!itsError.empty() && error.empty()) error = itsError;
        }
        (*answer)(std::move(lost), std::move(error));
    };
    job.fail = [answer](std::string error) { (*answer)({}, std::move(error)); };
    m->post(std::move(job));
}

void RedisRoomDirectory::release(const std::string& name) {
    Impl::Job job;
    job.deadline = Clock::now() + m->options.timeout;
    job.release = name;
    job.run = [impl = m.get(), name](Clock::time_point deadline) {
        std::string ignored;  // an entry not deleted expires with its time to live
        impl->commands({impl->releaseCommand(name)}, deadline, ignored);
    };
    m->post(std::move(job));
}

// Must not be called from a callback: those run on the thread being joined, which cannot wait for
// itself. A later call, such as the destructor's, returns at once.
void RedisRoomDirectory::shutdown() {
    {
        std::lock_guard lock(m->mutex);
        if (m->stopping) return;
        m->stopping = true;
    }
    m->wake.notify_one();
    m->thread.join();
}

}  // namespace tumblet::redis
